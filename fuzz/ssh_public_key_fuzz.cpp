// Reads arbitrary bytes as a public key line: the normal form is a fixed point, holds exactly
// one blank, and matching it against a fingerprint never fails hard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git_command/ssh/formats/ssh_public_key_text.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto normal = vellumark::normalize_ssh_public_key(text);
  if (normal) {
    check(vellumark::normalize_ssh_public_key(*normal) == normal);
    check(normal->find(' ') == normal->rfind(' '));
    check(normal->size() <= text.size());
    (void)vellumark::public_key_matches_fingerprint(*normal, text);
  }
  (void)vellumark::public_key_matches_fingerprint(text, text);
  return 0;
}
