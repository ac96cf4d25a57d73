/*
 * Trims and splits text for display or parsing; the two functions that return strings copy their
 * input, while the trailing trim returns a view that lives only as long as its argument.
 */
#include "history/inspection/inspection_text.h"

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
std::string lossy_text_trim_leading_newlines(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of('\n');
  // Empty input and input of nothing but line feeds both end here.
  if (start == std::string_view::npos) return {};
  return text::to_utf8_lossy(bytes.substr(start));
}

std::vector<std::string> unicode_space_segments(std::string_view text) {
  std::vector<std::string_view> words = split_at_unicode_space(text);
  return {words.begin(), words.end()};
}

std::string_view trim_trailing_unicode_space(std::string_view text) {
  return text.substr(0, text.size() - trailing_unicode_space(text));
}

}  // namespace vellumark
