#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>

namespace vellumark {

// Creates the application's Ed25519 key (no passphrase, comment "Vellumark GitHub") with
// ssh-keygen in the application's key folder, which must be a plain folder of the user's (not a
// link) and is made 0700; the private key is made 0600. Never writes over anything at either
// key path. Gives the new private key's path, or a message; a failure after ssh-keygen made the
// key but before it was restricted removes both files.
std::expected<std::filesystem::path, std::string> create_app_ssh_key(
    const std::filesystem::path& key_folder);

// The two files a removal deletes (private key, then public key) of the application's key in
// the SSH folder, once checked to be plain files in a plain folder; either may be absent.
std::expected<std::pair<std::filesystem::path, std::filesystem::path>, std::string>
app_ssh_key_files(const std::filesystem::path& ssh_directory);

}  // namespace vellumark
