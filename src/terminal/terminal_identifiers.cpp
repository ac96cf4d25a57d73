/*
 * Checks an identifier's length in bytes and then its characters, with the caller's label put into
 * the error text.
 */
#include "terminal/terminal_identifiers.h"

#include <fmt/format.h>

#include <algorithm>

namespace vellumark::terminal {

std::expected<void, std::string> check_identifier(std::string_view value, std::string_view label,
                                                  std::size_t longest) {
  if (value.empty() || value.size() > longest) {
    return std::unexpected(fmt::format("{} must be between 1 and {} bytes", label, longest));
  }
  // Plain ranges keep the test independent of the locale, and bytes of non-ASCII characters fall
  // outside them and are refused.
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  };
  if (!std::ranges::all_of(value, allowed)) {
    return std::unexpected(
        fmt::format("{} may contain only ASCII letters, numbers, '-' and '_'", label));
  }
  return {};
}

}  // namespace vellumark::terminal
