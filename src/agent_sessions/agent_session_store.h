#pragma once

// Where Claude Code and Codex keep their session files, and the id of one such file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// "~/.claude/projects" for "claude", "$CODEX_HOME/sessions" (else "~/.codex/sessions") for
// "codex", with home from HOME, else USERPROFILE; none for any other text or without a home.
// The folder may not exist.
std::optional<std::filesystem::path> agent_session_store_dir(std::string_view agent);

// Five groups of 8, 4, 4, 4 and 12 hexadecimal digits of either case, joined by "-".
bool is_uuid(std::string_view text);

// A rollout's id: the UUID that ends its stem, as written (the file is not opened); else the
// first string of "payload"."id", "sessionId", "session_id", "id", "payload"."session_id" in
// its first four lines, stopping at a line that is not JSON.
std::optional<std::string> codex_rollout_session_id(const std::filesystem::path& path);

// The id of a session file of `agent`: a Claude file's stem (valid UTF-8), a rollout's id for
// any other agent.
std::optional<std::string> session_file_id(const std::filesystem::path& path,
                                           std::string_view agent);

// The last change of a file (links followed) in whole milliseconds since 1970; none when it
// cannot be read or lies before 1970.
std::optional<std::uint64_t> modified_millis(const std::filesystem::path& path);

}  // namespace vellumark::agent_sessions
