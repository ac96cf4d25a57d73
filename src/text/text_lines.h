#pragma once

#include <string_view>
#include <vector>

namespace vellumark::text {

// The lines of a text, each without its "\n" (and without a "\r" before it when
// `drop_carriage_return`); a final line without "\n" counts, an empty text has none.
std::vector<std::string_view> text_lines(std::string_view text, bool drop_carriage_return);

}  // namespace vellumark::text
