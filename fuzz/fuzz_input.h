#pragma once

// What every fuzz target shares: the input as text, and a check that stops the run.

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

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

// A folder of this run's own for targets that read files, removed when the run ends.
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "vellumark-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(scratch_folder(), error);
    });
    return std::filesystem::path(name);
  }();
  return folder;
}

// `bytes` as the whole of the file at `path`, its folders made first.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

// The first four bytes as a big-endian length, then that many bytes and the rest: two files
// in one input. Short inputs give what they hold.
inline std::pair<std::string_view, std::string_view> split_input(std::string_view text) {
  if (text.size() < 4) return {text, {}};
  const std::size_t length = (std::size_t{static_cast<unsigned char>(text[0])} << 24) |
                             (std::size_t{static_cast<unsigned char>(text[1])} << 16) |
                             (std::size_t{static_cast<unsigned char>(text[2])} << 8) |
                             std::size_t{static_cast<unsigned char>(text[3])};
  text.remove_prefix(4);
  const std::size_t first = std::min(length, text.size());
  return {text.substr(0, first), text.substr(first)};
}

}  // namespace vellumark::fuzz
