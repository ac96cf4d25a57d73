#pragma once

// The bounded walks of a session store: folders down to four levels below it, links never
// followed, files whose extension is exactly "jsonl", in the file system's listing order.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vellumark::agent_sessions {

inline constexpr std::size_t kMostSessionFiles = 2048;
inline constexpr std::size_t kDeepestSessionFolder = 4;

// At most kMostSessionFiles session files under the store; an unlistable folder adds nothing.
std::vector<std::filesystem::path> collect_jsonl_files(const std::filesystem::path& store);

// The first session file whose id (session_file_id) equals `id` ASCII case-insensitively. A
// file without an id ends the search of its folder; the folder above goes on.
std::optional<std::filesystem::path> collect_session_files(const std::filesystem::path& store,
                                                           std::string_view agent,
                                                           std::string_view id);

}  // namespace vellumark::agent_sessions
