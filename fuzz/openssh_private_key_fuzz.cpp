// Reads arbitrary bytes as an OpenSSH private key file, raw and armoured as base64: whatever
// public key comes out must be in normal form, and the reader never looks past its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "git_command/ssh/formats/base64_digest.h"
#include "git_command/ssh/formats/openssh_private_key.h"
#include "git_command/ssh/formats/ssh_public_key_text.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_key(const std::optional<std::string>& key) {
  if (key) check(vellumark::normalize_ssh_public_key(*key) == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_key(vellumark::encrypted_openssh_public_key_from_text(bytes));
  // The same bytes after the format's magic, armoured, reach the key format's fields.
  std::string body("openssh-key-v1\0", 15);
  body += bytes;
  std::string armoured = "-----BEGIN OPENSSH PRIVATE KEY-----\n" +
                         vellumark::encode_base64(body, true) +
                         "\n-----END OPENSSH PRIVATE KEY-----\n";
  check_key(vellumark::encrypted_openssh_public_key_from_text(armoured));
  return 0;
}
