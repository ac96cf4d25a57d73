#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vellumark::agent_sessions {

// Readers of a message's "content" as the agents write it: a string, or a list of parts. None
// fails: content of another shape gives an empty text or list.

// Claude: a string is itself; a list gives the "text" of its parts whose "type" is "text",
// joined with "\n".
std::string claude_content_text(const nlohmann::json& content);

// Codex: a string is itself; a list gives each part's "text", else its "content", when that is
// a string, joined with "\n".
std::string codex_content_text(const nlohmann::json& content);

// The "text" strings of the parts whose "type" is "text", unchanged and in order (a Claude tool
// result's content); the caller joins them.
std::vector<std::string> extract_message_text(const nlohmann::json& items);

// The values of every path="..." in the "text" of a content list's parts, trimmed, empty ones
// skipped, duplicates kept; nothing is unescaped (an image tag's attachment path).
std::vector<std::string> extract_quoted_path_attribute(const nlohmann::json& content);

}  // namespace vellumark::agent_sessions
