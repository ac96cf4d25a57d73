// Reads arbitrary bytes as ssh's verbose log: a key it names has a fingerprint of the logged
// form, and its path is text the log held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git_command/ssh/formats/ssh_identity_log.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view log(reinterpret_cast<const char*>(data), size);
  auto key = vellumark::parse_ssh_identity_log(log);
  if (key) {
    check(key->fingerprint.starts_with("SHA256:") && key->fingerprint.size() == 7 + 43);
    check(log.find(key->path) != std::string_view::npos);
    check(log.find(key->fingerprint) != std::string_view::npos);
  }
  (void)vellumark::is_github_head_advertisement(log);
  return 0;
}
