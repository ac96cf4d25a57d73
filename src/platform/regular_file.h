#pragma once

// A regular file opened for reading without waiting (a pipe in its place would hold the open
// until a writer came), and read at offsets: for the files git keeps in its object store.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace vellumark::platform {

struct RegularFile {
  UniqueFd descriptor;
  std::uint64_t length = 0;
};

// Nothing for a file that cannot be opened or is no regular file.
std::optional<RegularFile> open_regular_file(const std::filesystem::path& file);

// All `size` bytes at `offset`, or false.
bool read_at(const RegularFile& file, void* into, std::size_t size, std::uint64_t offset);

}  // namespace vellumark::platform
