#pragma once

// The bytes of git's commit-graph files, for tests that damage or forge them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vellumark::testing {

// A commit's record in the CDAT chunk: its tree's id, two parents, then its level and time.
inline constexpr std::size_t kGraphDataBytes = 36;

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::uint32_t be32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// Where the chunk `name` begins in a graph file's bytes, from its table of chunks.
inline std::size_t chunk_at(const std::string& bytes, std::string_view name) {
  const std::size_t count = static_cast<unsigned char>(bytes[6]);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 8 + i * 12;
    if (bytes.compare(entry, 4, name) == 0)
      return (std::size_t{be32_at(bytes, entry + 4)} << 32) | be32_at(bytes, entry + 8);
  }
  ADD_FAILURE() << "no chunk " << name;
  return 0;
}

}  // namespace vellumark::testing
