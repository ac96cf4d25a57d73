#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

// The normal form of an OpenSSH public key line: its type, one blank and its base64 body, with
// the comment and anything after it dropped. Only the usual key types have one; a body must be
// at least 32 base64 characters. The body is not decoded here.
std::optional<std::string> normalize_ssh_public_key(std::string_view text);

// True when a public key in normal form hashes to the fingerprint ("SHA256:" and the digest of
// the key's blob in unpadded base64), as ssh logs it.
bool public_key_matches_fingerprint(std::string_view public_key, std::string_view fingerprint);

}  // namespace vellumark
