#pragma once

// Case mappings of Unicode text beyond ASCII.

#include <string>
#include <string_view>

namespace vellumark::platform {

// The lower case of valid UTF-8 by GLib's full mappings, with the contextual final sigma.
std::string utf8_lowercase(std::string_view valid_utf8);

// What the mappings above depend on besides the text: the library's version (its Unicode
// tables) and the locale's language (Turkish and Lithuanian map some letters otherwise).
std::string lowercase_mapping_name();

}  // namespace vellumark::platform
