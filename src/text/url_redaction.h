#pragma once

#include <string>
#include <string_view>

namespace vellumark::text {

// Replaces the user-info of every URL in the text ("https://user:token@host", and the lone
// "https://token@host" of a token given as the user name) by "***@", and the value of every
// query or fragment parameter whose name holds "token", "auth", "key", "secret", "password",
// "signature" or "credential" ("?access_token=…", "#auth=…", "X-Amz-Signature=…") by "***", so
// that no credential reaches a log, a file or a message.
std::string redact_url_credentials(std::string_view text);

// A remote URL as the interface may show it: the password of its user-info ("user:***@"), a
// lone user part ("***@", the usual place of a token) and the secret parameter values masked,
// the rest as it is. The user part of an SSH URL ("ssh://git@host") is a login name, not a
// secret, and stays.
std::string mask_url_password(std::string_view url);

}  // namespace vellumark::text
