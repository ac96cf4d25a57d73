#pragma once

// Case mappings of Unicode text beyond ASCII.

#include <string>
#include <string_view>

namespace vellumark::platform {

// The lower case of valid UTF-8 by GLib's full mappings, with the contextual final sigma.
std::string utf8_lowercase(std::string_view valid_utf8);

}  // namespace vellumark::platform
