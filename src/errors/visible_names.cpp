/*
 * Searches a name for its first hidden character and, when there is one, refuses the name with a
 * message that labels that character by code point.
 */
#include "errors/visible_names.h"

#include <fmt/format.h>

#include "text/unicode_properties.h"

namespace vellumark {

Result<void> require_visible_name(std::string_view name, std::string_view what) {
  std::optional<char32_t> hidden = text::first_hidden_character(name);
  if (!hidden) return {};
  return std::unexpected(AppError::refused(fmt::format(
      "{} holds the invisible character {}; remove it", what, text::code_point_label(*hidden))));
}

}  // namespace vellumark
