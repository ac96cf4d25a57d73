/*
 * Lowercases text for reference filters: pure ASCII is folded byte by byte, while a single byte of
 * 0x80 or above sends the whole text through lossy UTF-8 conversion and Unicode lowercasing.
 */
#include "platform/unicode_case.h"
#include "reference_filter/reference_filter.h"
#include "text/utf8.h"

namespace vellumark {

std::string lowercase_reference_text(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string lowered(text);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  return platform::utf8_lowercase(text::to_utf8_lossy(text));
}

}  // namespace vellumark
