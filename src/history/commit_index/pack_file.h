#pragma once

// The files of a pack as they are read here: regular files, opened without waiting (a pipe in
// a pack's place would hold the open), read at offsets, their numbers big-endian.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace vellumark {

struct OpenedFile {
  platform::UniqueFd descriptor;
  std::uint64_t length = 0;
};

std::optional<OpenedFile> open_regular(const std::filesystem::path& file);

// All `size` bytes at `offset`, or false.
bool read_at(const OpenedFile& file, void* into, std::size_t size, std::uint64_t offset);

inline std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace vellumark
