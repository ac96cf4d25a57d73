#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// Standard-alphabet base64. Decoding accepts only the canonical form: no white space, unused
// bits zero, and padding exactly as the encoder writes it (or none at all when unpadded).
std::string encode_base64(std::string_view bytes, bool padded);
std::optional<std::string> decode_base64(std::string_view text, bool padded);

// The SHA-256 digest of the bytes, 32 raw bytes.
std::string sha256_digest(std::string_view bytes);

// What OpenSSH writes before the unpadded base64 of a key's SHA-256 digest.
inline constexpr std::string_view kFingerprintPrefix = "SHA256:";

}  // namespace vellumark
