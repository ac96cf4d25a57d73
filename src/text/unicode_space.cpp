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

// The code point at `at` and its length; an ill-formed byte reads as itself (never a space).
std::pair<char32_t, std::size_t> decode_well_formed_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length};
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

std::vector<std::string_view> split_at_unicode_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const auto [code, length] = decode_well_formed_at(text, at);
    if (is_unicode_space(code)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

}  // namespace vellumark
