/*
 * Reads public keys and detached signatures from their text forms and verifies them with
 * libsodium. Parsing checks line count, prefixes, decoded sizes and algorithm letters before any
 * bytes are copied into the fixed arrays. Verification has two layers: check_trusted_comment
 * covers the key id and the comment, and check_signature repeats that before it looks at the file.
 * decode_public_key and parse_signature start the library themselves; code that gets its key or
 * signature another way must call crypto_ready first.
 */
#include "platform/update/signature_check.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "text/text_lines.h"

namespace vellumark::platform::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Texts larger than this are not a signature or a key.
constexpr std::size_t kMaxLine = 2048;

std::expected<std::vector<std::uint8_t>, std::string> base64_bytes(std::string_view text,
                                                                   std::string_view what) {
  if (text.empty() || text.size() > kMaxLine)
    return std::unexpected(std::string(what) + " is empty or too long");
  // Base64 turns four characters into at most three bytes, so a buffer as long as the text is
  // large enough; it is cut to the real length below.
  std::vector<std::uint8_t> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so a space or line break inside the text is not skipped.
  // Decoding can also succeed after stopping early, which is why end must have reached the end of
  // the text.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected(std::string(what) + " is not valid base64");
  }
  bytes.resize(length);
  return bytes;
}

bool has_control_chars(std::string_view text) {
  for (unsigned char c : text) {
    // Tab counts as a control character, while bytes from 0x80 up pass, so UTF-8 text is accepted.
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

bool crypto_ready() {
  // sodium_init returns 1 when the library was already started, so anything but a negative result
  // is success. The static keeps the first result, including a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text) {
  std::vector<std::string_view> lines = text::text_lines(text, true);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected("the update public key is not a two-line public key file");
  }
  auto bytes = base64_bytes(lines[1], "the update public key");
  if (!bytes) return std::unexpected(bytes.error());
  // The decoded line is 42 bytes: letters at 0, key id at 2 and key at 10. The size is tested
  // first, so the indexing and the copies below stay in bounds.
  if (bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected("the update public key is not an Ed25519 key");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::expected<PublicKey, std::string> decode_public_key(std::string_view base64_of_file) {
  if (!crypto_ready()) return std::unexpected("the signature library could not start");
  auto file = base64_bytes(base64_of_file, "the update public key");
  if (!file) return std::unexpected(file.error());
  // The configured key is encoded twice: this layer gives the file's text, and the parser then
  // decodes the base64 on its second line.
  return parse_public_key_file(
      std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

std::expected<DetachedSignature, std::string> parse_signature(std::string_view text) {
  if (!crypto_ready()) return std::unexpected("the signature library could not start");
  std::vector<std::string_view> lines = text::text_lines(text, true);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("the release signature is not a four-line signature file");
  }
  auto signature_line = base64_bytes(lines[1], "the release signature");
  if (!signature_line) return std::unexpected(signature_line.error());
  // Here the size is 2 + 8 + 64 = 74 bytes. The second letter is 'd' for a signature over the file
  // itself and 'D' for one over its hash.
  if (signature_line->size() != 2 + 8 + 64 || (*signature_line)[0] != 'E' ||
      ((*signature_line)[1] != 'd' && (*signature_line)[1] != 'D')) {
    return std::unexpected("the release signature is not an Ed25519 signature");
  }
  auto global = base64_bytes(lines[3], "the release signature's trusted comment signature");
  if (!global) return std::unexpected(global.error());
  if (global->size() != 64) {
    return std::unexpected("the release signature's trusted comment signature has the wrong size");
  }
  DetachedSignature signature;
  signature.prehashed = (*signature_line)[1] == 'D';
  std::memcpy(signature.key_id.data(), signature_line->data() + 2, 8);
  std::memcpy(signature.signature.data(), signature_line->data() + 10, 64);
  // The prefix is cut off because the global signature covers just the text after it.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (has_control_chars(signature.trusted_comment)) {
    return std::unexpected("the release signature's trusted comment holds control characters");
  }
  std::memcpy(signature.global_signature.data(), global->data(), 64);
  return signature;
}

std::expected<void, std::string> check_trusted_comment(const DetachedSignature& signature,
                                                       const PublicKey& key) {
  // The id is a label that allows a clearer message; the proof that the key matches is the
  // verification below.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the release is signed with a key other than this program's update key");
  }
  // The message is the 64 signature bytes followed by the comment. This binds the two, so a
  // comment taken from another release's signature file does not verify.
  std::vector<std::uint8_t> signed_bytes(signature.signature.begin(), signature.signature.end());
  signed_bytes.insert(signed_bytes.end(), signature.trusted_comment.begin(),
                      signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), signed_bytes.data(),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return std::unexpected("the release signature's trusted comment does not match its signature");
  }
  return {};
}

std::expected<void, std::string> check_signature(std::span<const std::uint8_t> file,
                                                 const DetachedSignature& signature,
                                                 const PublicKey& key) {
  // A failed comment ends the check here, before a possibly large file is read.
  if (auto comment = check_trusted_comment(signature, key); !comment) return comment;
  // The hash is declared outside the branch because message may point into it until the
  // verification is done. Its size is part of the format: a shorter digest would not match what
  // was signed.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  const std::uint8_t* message = file.data();
  std::size_t length = file.size();
  if (signature.prehashed) {
    crypto_generichash(hash.data(), hash.size(), file.data(), file.size(), nullptr, 0);
    message = hash.data();
    length = hash.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()) !=
      0) {
    return std::unexpected("the downloaded release does not match its signature");
  }
  return {};
}

}  // namespace vellumark::platform::update
