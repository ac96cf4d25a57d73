#include "git_command/ssh/formats/ssh_public_key_text.h"

#include <algorithm>
#include <array>

#include "git_command/ssh/formats/base64_digest.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 7> kKeyTypes = {
    "ssh-rsa",
    "ssh-ed25519",
    "ecdsa-sha2-nistp256",
    "ecdsa-sha2-nistp384",
    "ecdsa-sha2-nistp521",
    "sk-ssh-ed25519@openssh.com",
    "sk-ecdsa-sha2-nistp256@openssh.com",
};

constexpr std::size_t kShortestBody = 32;

bool base64_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

std::optional<std::string> normalize_ssh_public_key(std::string_view text) {
  std::vector<std::string_view> pieces = split_at_unicode_space(trim_unicode_space(text));
  if (pieces.size() < 2) return std::nullopt;
  if (std::ranges::find(kKeyTypes, pieces[0]) == kKeyTypes.end()) return std::nullopt;
  std::string_view body = pieces[1];
  if (body.size() < kShortestBody || !std::ranges::all_of(body, base64_character)) {
    return std::nullopt;
  }
  std::string normal(pieces[0]);
  normal += ' ';
  normal += body;
  return normal;
}

bool public_key_matches_fingerprint(std::string_view public_key, std::string_view fingerprint) {
  std::size_t blank = public_key.find(' ');
  if (blank == std::string_view::npos) return false;
  std::optional<std::string> blob = decode_base64(public_key.substr(blank + 1), true);
  if (!blob) return false;
  if (fingerprint.size() <= kFingerprintPrefix.size() ||
      !fingerprint.starts_with(kFingerprintPrefix)) {
    return false;
  }
  return fingerprint.substr(kFingerprintPrefix.size()) ==
         encode_base64(sha256_digest(*blob), false);
}

}  // namespace vellumark
