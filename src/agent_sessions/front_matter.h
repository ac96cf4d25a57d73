#pragma once

// The front matter of a skill's or command's Markdown file: a leading block between two "---"
// lines of "key: value" lines. Only the block matters, so only the start of a file is read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// How much of a Markdown file is read: front matter longer than this is cut here.
inline constexpr std::size_t kLongestFrontMatterRead = 64UL * 1024;

// The value of `key` in the text's front matter: the first line whose text before its first
// ":" is the key (trimmed of Unicode white space, compared exactly), its rest trimmed and with
// every "'" and "\"" taken off both ends. An empty value is none; the search stops there.
std::optional<std::string> find_front_matter_field(std::string_view text, std::string_view key);

// The start of the regular file `name` in the open folder `folder_fd` (never through a link):
// at most kLongestFrontMatterRead bytes, a line cut by that limit left out; none when it
// cannot be opened or read or is not UTF-8.
std::optional<std::string> read_markdown_start(int folder_fd, const std::string& name);

}  // namespace vellumark::agent_sessions
