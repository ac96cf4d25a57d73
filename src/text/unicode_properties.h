#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::text {

// True for a letter or number in Unicode's sense: the Alphabetic property, or a number of the
// categories Nd, Nl and No.
bool is_unicode_alphanumeric(char32_t c);

// True when every character of the text is ill-formed-free UTF-8 and passes `allowed`.
template <class Allowed>
bool every_character(std::string_view text, Allowed allowed);

// The first character of the text that a window would not show as itself: a control character
// or an invisible format character (Unicode's categories Cc and Cf: the bidirectional
// embeddings, overrides, isolates and marks, the zero-width characters, the byte order mark, the
// tag characters). A name holding one can read as another name, or backwards. None when the
// text holds none; ill-formed bytes are passed over.
std::optional<char32_t> first_hidden_character(std::string_view text);

// "U+202E": how a message names a character it cannot show.
std::string code_point_label(char32_t c);

// Full Unicode lower-casing (one character may become several); ill-formed bytes stay as they
// are.
std::string unicode_lowercase(std::string_view text);

// Decodes one character of UTF-8 at `at`, advancing it; none for an ill-formed sequence.
bool next_character(std::string_view text, std::size_t& at, char32_t& c);

template <class Allowed>
bool every_character(std::string_view text, Allowed allowed) {
  std::size_t at = 0;
  char32_t c = 0;
  while (at < text.size()) {
    if (!next_character(text, at, c) || !allowed(c)) return false;
  }
  return true;
}

}  // namespace vellumark::text
