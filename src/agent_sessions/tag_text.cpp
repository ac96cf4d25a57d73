/*
 * Cuts a tag's value out of free text by plain substring search, so an opening marker with
 * attributes does not match and nesting is not tracked.
 */
#include "agent_sessions/tag_text.h"

#include <fmt/format.h>

#include "text/unicode_space.h"

namespace vellumark::agent_sessions {

std::optional<std::string> extract_tag_text(std::string_view text, std::string_view tag) {
  const std::string open = fmt::format("<{}>", tag);
  const std::string close = fmt::format("</{}>", tag);
  const std::size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t value_start = start + open.size();
  // Starting after the opening marker keeps an earlier stray closing marker from ending the value.
  const std::size_t end = text.find(close, value_start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = trim_unicode_space(text.substr(value_start, end - value_start));
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

}  // namespace vellumark::agent_sessions
