#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark {

// The public key (normal form) of a private key the user selects, or a message that tells
// them what to choose instead. ssh-keygen derives it from a key without a passphrase; an
// encrypted OpenSSH key needs its matching ".pub" beside it.
std::expected<std::string, std::string> validate_ssh_private_key_file(
    const std::filesystem::path& path);

inline constexpr std::string_view kPrivateKeyModeTooOpen =
    "The selected private key can be read by other users, so OpenSSH will not use it. Restrict "
    "it to your user (chmod 600) and select it again.";

}  // namespace vellumark
