#pragma once

#include <string_view>
#include <vector>

namespace vellumark {

// True for the characters Unicode calls white space (tab to carriage return, space, U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_unicode_space(char32_t c);

// The length in bytes of the white space at the start or end of valid UTF-8 text.
std::size_t leading_unicode_space(std::string_view text);
std::size_t trailing_unicode_space(std::string_view text);

// The text without white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// The words between runs of Unicode white space (ill-formed bytes are never white space).
std::vector<std::string_view> split_at_unicode_space(std::string_view text);

}  // namespace vellumark
