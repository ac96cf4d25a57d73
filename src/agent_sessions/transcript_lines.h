#pragma once

// Reading the complete lines an agent appended to its transcript since a known position.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

namespace vellumark::agent_sessions {

// The most of a transcript read at once: a first load reads its last 32 MiB, and an increment
// larger than this is read as a first load instead.
inline constexpr std::uint64_t kTranscriptReadWindow = 33'554'432;
inline constexpr std::size_t kTranscriptReadBuffer = 8'192;

// Offsets, line counts and revisions stop at the largest value instead of wrapping.
constexpr std::uint64_t saturating_add(std::uint64_t value, std::uint64_t more) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  return value > kLargest - more ? kLargest : value + more;
}

// What tells a rewritten or appended file from an untouched one.
struct FileStamp {
  std::uint64_t size = 0;
  // Nanoseconds since the epoch.
  std::optional<std::int64_t> modified;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a file, links followed; nothing when it cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Bytes consumed (always the end of a complete line) and complete lines passed.
struct LinePosition {
  std::uint64_t offset = 0;
  std::uint64_t lines = 0;

  friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

struct LinesRead {
  LinePosition end;
  // The file as it was when the read began; only bytes up to its size were read, so a line
  // appended meanwhile changes the file against this stamp and is read next time.
  FileStamp stamp;
};

// Where a first load starts: the last 32 MiB of a larger file.
std::uint64_t first_read_offset(std::uint64_t size);

// Calls `on_line` with each complete line from `from` on (without its "\n") and its number.
// A read that starts inside a line skips that line's rest without counting it; a last line
// without "\n" is still being written and is left for the next read. Nothing when the path is
// a link or anything but a regular file, when the file is shorter than the offset or grew past
// it by more than the read window, or when a read fails.
std::optional<LinesRead> read_complete_lines(
    const std::filesystem::path& path, LinePosition from,
    const std::function<void(std::string_view line, std::uint64_t number)>& on_line);

}  // namespace vellumark::agent_sessions
