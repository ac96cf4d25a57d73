#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vellumark::platform::update {

// The publisher's Ed25519 key in the two-line public-key file form: an untrusted comment line
// and a line with the base64 of "Ed", an 8-byte key id and the 32-byte key.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A detached signature file: untrusted comment; base64 of "Ed" (signature over the file) or
// "ED" (over the file's BLAKE2b-512 hash), the key id and the 64-byte signature; the trusted
// comment line; base64 of the 64-byte global signature over the signature bytes followed by the
// trusted comment's text.
struct DetachedSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The configured key: base64 of the whole public-key file.
std::expected<PublicKey, std::string> decode_public_key(std::string_view base64_of_file);
// The public-key file's own text.
std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text);
std::expected<DetachedSignature, std::string> parse_signature(std::string_view text);

// The key id and the global signature over the trusted comment: the comment can be trusted
// before the file it signs has been fetched.
std::expected<void, std::string> check_trusted_comment(const DetachedSignature& signature,
                                                       const PublicKey& key);
// Everything: key id, the trusted comment, and the signature over the file's bytes.
std::expected<void, std::string> check_signature(std::span<const std::uint8_t> file,
                                                 const DetachedSignature& signature,
                                                 const PublicKey& key);

// Makes sure libsodium is ready; false when it cannot start.
bool crypto_ready();

}  // namespace vellumark::platform::update
