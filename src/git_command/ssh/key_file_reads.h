#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vellumark {

// The first bytes of a regular file (links followed), at most `limit` of them; none when it is
// not a regular file or cannot be read. Opening never blocks on a FIFO or a device.
std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t limit);

// The private key's public key file: ".pub" appended to the whole file name.
std::filesystem::path ssh_public_key_path(const std::filesystem::path& private_key);

// The normal form of the key in a public key file of at most 16,384 bytes of UTF-8; none for
// anything else.
std::optional<std::string> read_ssh_public_key_file(const std::filesystem::path& path);
// The same for the public key file beside a private key.
std::optional<std::string> read_ssh_public_key(const std::filesystem::path& private_key);

// The public key an encrypted OpenSSH private key file carries, from its first 65,536 bytes.
std::optional<std::string> encrypted_openssh_public_key(const std::filesystem::path& private_key);

}  // namespace vellumark
