#pragma once

#include <chrono>
#include <expected>
#include <string>

namespace vellumark {

// read_tool_version, remembered per executable file: the path and the file's device, inode,
// size and modification time. A replaced or rewritten file is read again; a path that cannot
// be examined is read every time. Blocks for up to `limit` on a miss, so callers keep it off
// the event-loop thread.
std::expected<std::string, std::string> cached_tool_version(const std::string& executable,
                                                            std::chrono::milliseconds limit);

// Forgets every remembered line (tool detection reset).
void forget_cached_tool_versions();

}  // namespace vellumark
