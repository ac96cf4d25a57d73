#pragma once

#include <string>
#include <string_view>

namespace vellumark::text {

// Replaces the user-info of every URL in the text ("https://user:token@host") by "***@", and
// the value of every query parameter whose name holds "token", "secret" or "password"
// ("?access_token=…") by "***", so that no credential reaches a log or a message.
std::string redact_url_credentials(std::string_view text);

// A remote URL as the interface may show it: the password of its user-info ("user:***@") and
// the secret query values masked, the rest as it is.
std::string mask_url_password(std::string_view url);

}  // namespace vellumark::text
