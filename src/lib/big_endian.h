#pragma once

// Numbers as git's binary files store them: big-endian.

#include <cstdint>

namespace vellumark {

inline std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

inline std::uint64_t big_endian_64(const unsigned char* bytes) {
  return (std::uint64_t{big_endian_32(bytes)} << 32) | big_endian_32(bytes + 4);
}

}  // namespace vellumark
