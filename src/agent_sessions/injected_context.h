#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// Tells a prompt the user typed from text an agent program or a tool put into the conversation
// as a user message. Nothing when the text is injected; otherwise its one-line preview: control
// characters removed, white space collapsed, at most 96 characters and "…" when it was longer.
std::optional<std::string> is_injected_user_context(std::string_view text);

// True when the text begins like a quoted transcript line: "[", digits, "] " and a speaker
// ("user:", "assistant:", "system:" or "tool "), the part after "] " at least 5 bytes long.
bool parse_transcript_line_prefix(std::string_view text);

}  // namespace vellumark::agent_sessions
