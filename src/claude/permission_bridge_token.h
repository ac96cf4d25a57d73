#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vellumark::claude {

// Bytes of the random source behind a bridge token or a permission server's connection id.
inline constexpr std::size_t kRandomIdBytes = 32;

// kRandomIdBytes from the system's random source as lower-case hexadecimal digits, high digit
// of each byte first; the error is the random source's failure text.
std::expected<std::string, std::string> make_random_hex_id();

// A new secret for one bridge: only the configuration file and the permission server's
// environment ever hold it.
std::expected<std::string, std::string> make_bridge_token();

// Whether an offered token is the bridge's: the lengths first, then every byte, in a time that
// does not depend on where they differ.
bool bridge_tokens_equal(std::string_view offered, std::string_view token);

}  // namespace vellumark::claude
