/*
 * Makes random hexadecimal ids, which also serve as bridge tokens, and compares an offered token
 * with the real one.
 */
#include "claude/permission_bridge_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "errors/os_error.h"

namespace vellumark::claude {

std::expected<std::string, std::string> make_random_hex_id() {
  std::array<unsigned char, kRandomIdBytes> bytes{};
  std::size_t filled = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so each round asks for the rest
  // behind those already filled.
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // A return of zero sets no errno, so EIO is reported for it.
    if (got <= 0) return std::unexpected(os_error_text(got < 0 ? errno : EIO));
    filled += static_cast<std::size_t>(got);
  }
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  // The byte 0xa7 becomes "a7", so 32 bytes give 64 digits.
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4U];
    text += kDigits[byte & 0x0fU];
  }
  return text;
}

std::expected<std::string, std::string> make_bridge_token() { return make_random_hex_id(); }

bool bridge_tokens_equal(std::string_view offered, std::string_view token) {
  if (offered.size() != token.size()) return false;
  // Every byte is looked at whatever the earlier ones were, so the time tells nothing.
  volatile unsigned char difference = 0;
  // XOR gives zero only for equal bytes, and OR keeps every difference found.
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference = difference | static_cast<unsigned char>(offered[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace vellumark::claude
