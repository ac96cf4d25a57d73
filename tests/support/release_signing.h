#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumark::testing {

// A publisher's key pair for tests: an 8-byte key id with an Ed25519 key pair.
struct SigningKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> secret{};
  std::array<std::uint8_t, 32> public_key{};
};

SigningKey make_signing_key();

// The two-line public-key file, and the base64 of that file (the form the program is given).
std::string public_key_file(const SigningKey& key);
std::string public_key_setting(const SigningKey& key);

// The tests' own secret key file: one line, base64 of key id and secret key. Not the form any
// other tool writes; only this build reads it.
std::string secret_key_file(const SigningKey& key);
SigningKey parse_secret_key_file(std::string_view text);

// The four-line detached signature of `file`: over its bytes, or ("prehashed") over its
// BLAKE2b-512 hash, with the trusted comment signed by the global signature.
std::string sign_release(std::string_view file, const SigningKey& key,
                         const std::string& trusted_comment, bool prehashed = true);

std::string base64(const std::uint8_t* data, std::size_t size);

}  // namespace vellumark::testing
