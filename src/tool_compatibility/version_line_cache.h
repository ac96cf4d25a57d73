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

// Remembers a line read elsewhere (git's version gate reads git's before its first run), unless
// one is remembered already: the next cached_tool_version of the file runs nothing.
void remember_tool_version(const std::string& executable, const std::string& line);

// Forgets every remembered line (tool detection reset).
void forget_cached_tool_versions();

}  // namespace vellumark
