#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// Bytes read as UTF-8 (each invalid sequence becomes U+FFFD) without their leading line feeds;
// other white space stays.
std::string lossy_text_trim_leading_newlines(std::string_view bytes);

// Valid UTF-8 split at runs of Unicode white space, empty segments dropped.
std::vector<std::string> unicode_space_segments(std::string_view text);

// Valid UTF-8 without Unicode white space at its end.
std::string_view trim_trailing_unicode_space(std::string_view text);

}  // namespace vellumark
