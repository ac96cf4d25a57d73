#include "history/inspection/inspection_text.h"

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The code point at the start of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu), 2};
  if (lead < 0xF0) {
    return {((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu), 3};
  }
  return {((lead & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
              (byte(3) & 0x3Fu),
          4};
}

}  // namespace

std::string lossy_text_trim_leading_newlines(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of('\n');
  if (start == std::string_view::npos) return {};
  return text::to_utf8_lossy(bytes.substr(start));
}

std::vector<std::string> split_at_unicode_space(std::string_view text) {
  std::vector<std::string> segments;
  std::size_t at = 0;
  std::size_t segment_start = 0;
  while (at < text.size()) {
    auto [code_point, length] = decode_at(text, at);
    if (is_unicode_space(code_point)) {
      if (at > segment_start) segments.emplace_back(text.substr(segment_start, at - segment_start));
      segment_start = at + length;
    }
    at += length;
  }
  if (text.size() > segment_start) segments.emplace_back(text.substr(segment_start));
  return segments;
}

std::string_view trim_trailing_unicode_space(std::string_view text) {
  return text.substr(0, text.size() - trailing_unicode_space(text));
}

}  // namespace vellumark
