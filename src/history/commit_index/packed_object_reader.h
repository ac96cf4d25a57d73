#pragma once

// Whole objects of one pack read straight from it by their offsets, for readers of many
// commits: git's "cat-file" looks each object up in the pack's index before it reads it, and
// over a million commits those lookups alone keep the whole index resident. A window of the
// pack is mapped at a time, moving forwards as the offsets asked for do.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <zlib.h>

#include "platform/regular_file.h"

namespace vellumark {

// The type a packed object's first byte gives a commit, in its bits 4 to 6.
inline constexpr unsigned kCommitType = 1;

class PackedObjectReader {
 public:
  static std::optional<PackedObjectReader> open(const std::filesystem::path& pack);
  PackedObjectReader(PackedObjectReader&& other) noexcept;
  PackedObjectReader& operator=(PackedObjectReader&&) = delete;
  PackedObjectReader(const PackedObjectReader&) = delete;
  PackedObjectReader& operator=(const PackedObjectReader&) = delete;
  ~PackedObjectReader();

  // The bytes of the commit stored whole at `offset`, inflated into `into`; false where the
  // object there is no whole commit, or does not inflate to exactly the size its header gives.
  bool read_commit(std::uint64_t offset, std::string& into);

 private:
  explicit PackedObjectReader(platform::RegularFile file) : file_(std::move(file)) {}
  // Maps a window holding `length` bytes from `offset` (fewer at the pack's end).
  bool map(std::uint64_t offset, std::uint64_t length);
  void unmap();

  platform::RegularFile file_;
  const unsigned char* window_ = nullptr;
  std::uint64_t window_start_ = 0;
  std::uint64_t window_length_ = 0;
  z_stream stream_{};
  bool stream_ready_ = false;
};

}  // namespace vellumark
