/*
 * Splits text into words at Unicode white space and reads decimal numbers strictly. The word
 * splitter returns views into the line it is given. Both number readers take off one sign and
 * require digits throughout before std::from_chars converts the value and detects overflow.
 */
#include "history/inspection/diff_words.h"

#include <charconv>
#include <string>

#include "text/unicode_space.h"

namespace vellumark {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string_view> split_unicode_words(std::string_view line) {
  std::vector<std::string_view> words;
  for (;;) {
    line.remove_prefix(leading_unicode_space(line));
    if (line.empty()) return words;
    std::size_t end = 1;
    // Continuation bytes are stepped over without a test, so white space is looked for only where
    // a character begins and no character is cut in two.
    while (end < line.size() &&
           (is_continuation(line[end]) || leading_unicode_space(line.substr(end)) == 0)) {
      ++end;
    }
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Checking after the sign is removed refuses a bare "+" and a second sign as in "+-5".
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // This must come before from_chars, which accepts a minus itself and would otherwise read "+-5"
  // as -5.
  if (!all_digits(text)) return std::nullopt;
  // from_chars reads the sign itself; giving it back keeps INT64_MIN in range.
  std::string_view digits = text;
  std::int64_t value = 0;
  if (negative) {
    // The magnitude 9223372036854775808 does not fit a positive int64_t, but with its minus it
    // does.
    std::string signed_text = "-";
    signed_text.append(digits);
    auto [end, error] =
        std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (error != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
    return value;
  }
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace vellumark
