#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumark::text {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD (the "maximal subpart"
// rule, so one bad byte never swallows the valid characters after it).
std::string to_utf8_lossy(std::string_view bytes);

// The largest offset <= limit that does not fall inside a multi-byte character of the text.
std::size_t utf8_boundary_at_or_before(std::string_view text, std::size_t limit);

// True when UTF-8 text holds a C0 control (U+0000 to U+001F), DEL or a C1 control (U+0080 to
// U+009F, encoded as C2 80 to C2 9F).
bool has_control_character(std::string_view text);

// At most the first `count` characters of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace vellumark::text
