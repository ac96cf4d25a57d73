#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// The text between the first "<tag>" and the first "</tag>" after it, without white space at
// either end; none when a marker is missing or nothing else is left. Agents write their task
// notifications as such tags inside a message's text.
std::optional<std::string> extract_tag_text(std::string_view text, std::string_view tag);

}  // namespace vellumark::agent_sessions
