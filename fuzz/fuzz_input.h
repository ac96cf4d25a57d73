#pragma once

// What every fuzz target shares: the input as text, and a check that stops the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace vellumark::fuzz {

inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A broken invariant is a finding like a crash: abort so that libFuzzer keeps the input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

inline std::size_t count_byte(std::string_view text, char byte) {
  std::size_t count = 0;
  for (char c : text) count += c == byte;
  return count;
}

}  // namespace vellumark::fuzz
