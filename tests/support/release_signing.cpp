/*
 * Makes Ed25519 keys and release signatures with libsodium and lays them out as lines of base64
 * text. Key and signature lines both begin with a two-byte mark and the 8-byte key id, which ties
 * a signature to its key. ready() comes before the libsodium work and may run again and again:
 * sodium_init gives 1 when already started, and only a negative result is a failure.
 */
#include "support/release_signing.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace vellumark::testing {
namespace {

void ready() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string hex_id(const std::array<std::uint8_t, 8>& id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // Goes from the last byte to the first, so the id reads as a little-endian number: bytes 01 02
  // 03 04 05 06 07 08 give "0807060504030201".
  for (std::size_t i = id.size(); i-- > 0;) {
    text += digits[id[i] >> 4];
    text += digits[id[i] & 15];
  }
  return text;
}

}  // namespace

std::string base64(const std::uint8_t* data, std::size_t size) {
  ready();
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes the closing NUL: 3 bytes need room for 5 characters but give 4 of
  // text, so the string is cut back to what was written.
  text.resize(std::strlen(text.c_str()));
  return text;
}

SigningKey make_signing_key() {
  ready();
  SigningKey key;
  randombytes_buf(key.key_id.data(), key.key_id.size());
  crypto_sign_keypair(key.public_key.data(), key.secret.data());
  return key;
}

std::string public_key_file(const SigningKey& key) {
  // The line is 2 mark bytes, 8 of key id and 32 of public key: 42 bytes, or 56 base64 characters.
  std::vector<std::uint8_t> line = {'E', 'd'};
  line.insert(line.end(), key.key_id.begin(), key.key_id.end());
  line.insert(line.end(), key.public_key.begin(), key.public_key.end());
  return "untrusted comment: test public key " + hex_id(key.key_id) + "\n" +
         base64(line.data(), line.size()) + "\n";
}

std::string public_key_setting(const SigningKey& key) {
  std::string file = public_key_file(key);
  return base64(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
}

std::string secret_key_file(const SigningKey& key) {
  std::vector<std::uint8_t> bytes(key.key_id.begin(), key.key_id.end());
  bytes.insert(bytes.end(), key.secret.begin(), key.secret.end());
  return base64(bytes.data(), bytes.size()) + "\n";
}

SigningKey parse_secret_key_file(std::string_view text) {
  ready();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Base64 decodes to fewer bytes than it has characters, so the text's own length is room enough.
  std::vector<std::uint8_t> bytes(text.size());
  std::size_t length = 0;
  // With a null end pointer libsodium fails unless it can decode the text to its very end; the
  // result must then be exactly 72 bytes, key id first.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != 8 + 64) {
    throw std::runtime_error("not a test secret key file");
  }
  SigningKey key;
  std::memcpy(key.key_id.data(), bytes.data(), 8);
  std::memcpy(key.secret.data(), bytes.data() + 8, 64);
  // An Ed25519 secret key in libsodium's form contains the public key, so the file need not store
  // it.
  crypto_sign_ed25519_sk_to_pk(key.public_key.data(), key.secret.data());
  return key;
}

std::string sign_release(std::string_view file, const SigningKey& key,
                         const std::string& trusted_comment, bool prehashed) {
  ready();
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  const auto* message = reinterpret_cast<const std::uint8_t*>(file.data());
  std::size_t length = file.size();
  if (prehashed) {
    crypto_generichash(hash.data(), hash.size(), message, length, nullptr, 0);
    message = hash.data();
    length = hash.size();
  }
  std::array<std::uint8_t, 64> signature{};
  crypto_sign_detached(signature.data(), nullptr, message, length, key.secret.data());

  // The mark records what was signed: 'D' for the 64-byte hash, 'd' for the file's own bytes.
  std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
  line.insert(line.end(), key.key_id.begin(), key.key_id.end());
  line.insert(line.end(), signature.begin(), signature.end());

  // The global signature covers the 64 raw signature bytes followed by the comment text, without
  // the "trusted comment: " label or a line feed, so changing either one invalidates it.
  std::vector<std::uint8_t> global_message(signature.begin(), signature.end());
  global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(),
                       key.secret.data());

  return "untrusted comment: signature from test key " + hex_id(key.key_id) + "\n" +
         base64(line.data(), line.size()) + "\ntrusted comment: " + trusted_comment + "\n" +
         base64(global.data(), global.size()) + "\n";
}

}  // namespace vellumark::testing
