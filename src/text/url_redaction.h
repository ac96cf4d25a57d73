#pragma once

#include <string>
#include <string_view>

namespace vellumark::text {

// Replaces the user-info of every URL in the text ("https://user:token@host") by "***@",
// so that no credential reaches a log or a message.
std::string redact_url_credentials(std::string_view text);

}  // namespace vellumark::text
