#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The public key (normal form) that an encrypted OpenSSH private key file carries in the clear,
// read from the file's text. None for anything else, an unencrypted key among them: those
// ssh-keygen can read itself.
std::optional<std::string> encrypted_openssh_public_key_from_text(std::string_view file_text);

}  // namespace vellumark
