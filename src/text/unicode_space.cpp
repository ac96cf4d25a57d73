#include "text/unicode_space.h"

namespace vellumark {
namespace {

// The character starting at `at` and its length; text is valid UTF-8.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if ((lead >> 5) == 0x6 && at + 1 < text.size()) {
    return {(char32_t(lead & 0x1F) << 6) | (byte(1) & 0x3F), 2};
  }
  if ((lead >> 4) == 0xE && at + 2 < text.size()) {
    return {(char32_t(lead & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F), 3};
  }
  if ((lead >> 3) == 0x1E && at + 3 < text.size()) {
    return {(char32_t(lead & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F),
            4};
  }
  return {0xFFFD, 1};
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t leading_unicode_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    auto [c, length] = decode_at(text, at);
    if (!is_unicode_space(c)) break;
    at += length;
  }
  return at;
}

std::size_t trailing_unicode_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    auto [c, length] = decode_at(text, start);
    if (start + length != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.size() - end;
}

std::string_view trim_unicode_space(std::string_view text) {
  text.remove_prefix(leading_unicode_space(text));
  text.remove_suffix(trailing_unicode_space(text));
  return text;
}

}  // namespace vellumark
