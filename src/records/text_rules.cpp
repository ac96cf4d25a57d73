/*
 * Checks one text value against its rule, testing length, then NUL bytes, then line breaks, and
 * returns at the first breach, so a value with several faults reports one.
 */
#include "records/text_rules.h"

#include <fmt/format.h>

namespace vellumark::records {

Decoded<void> check_text(std::string_view key, std::string_view text, const TextRule& rule) {
  // A text of exactly `max_bytes` passes.
  if (text.size() > rule.max_bytes) {
    return std::unexpected(fmt::format("`{}` is longer than {} bytes", key, rule.max_bytes));
  }
  if (!rule.nul_allowed && text.find('\0') != std::string_view::npos) {
    return std::unexpected(fmt::format("`{}` contains a NUL byte", key));
  }
  if (!rule.line_breaks_allowed && text.find_first_of("\r\n") != std::string_view::npos) {
    return std::unexpected(fmt::format("`{}` contains a line break", key));
  }
  return {};
}

}  // namespace vellumark::records
