/*
 * Reads newline-terminated lines from a byte offset up to the size the file had when it was
 * opened. The returned position moves past a line when its newline is found, so an unfinished last
 * line is left for a later read to start from. The stamp and the data come from the same open
 * file.
 */
#include "agent_sessions/transcript_lines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "agent_sessions/session_file_reads.h"

namespace vellumark::agent_sessions {
namespace {

// One count of nanoseconds: 2 s and 5 ns become 2000000005.
FileStamp stamp_of(const struct stat& status) {
  return {
      static_cast<std::uint64_t>(status.st_size),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

ssize_t read_at(int fd, char* into, std::size_t length, std::uint64_t at) {
  // A read interrupted by a signal is repeated rather than reported as a failure.
  ssize_t got = 0;
  do {
    got = ::pread(fd, into, length, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return stamp_of(status);
}

std::uint64_t first_read_offset(std::uint64_t size) {
  return size < kTranscriptReadWindow ? 0 : size - kTranscriptReadWindow;
}

std::optional<LinesRead> read_complete_lines(
    const std::filesystem::path& path, LinePosition from,
    const std::function<void(std::string_view line, std::uint64_t number)>& on_line) {
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  FileStamp stamp = stamp_of(file->status);
  // The file is now shorter than the position, or too much was added. The first test also keeps
  // the subtraction from wrapping.
  if (stamp.size < from.offset || stamp.size - from.offset > kTranscriptReadWindow) {
    return std::nullopt;
  }

  LinesRead result{from, stamp};
  bool skipping = false;
  if (from.offset > 0) {
    char before = 0;
    if (read_at(file->fd.get(), &before, 1, from.offset - 1) != 1) return std::nullopt;
    // A start inside a line must not deliver its tail: offset 5 in "abc\ndef\n" follows 'd', so
    // "ef" is skipped and the end becomes 8.
    skipping = before != '\n';
  }

  std::array<char, kTranscriptReadBuffer> buffer{};
  std::string pending;
  std::uint64_t at = from.offset;
  while (at < stamp.size) {
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), stamp.size - at));
    ssize_t got = read_at(file->fd.get(), buffer.data(), wanted, at);
    if (got < 0) return std::nullopt;
    // The file shrank during the read; the lines already delivered still count.
    if (got == 0) break;
    at += static_cast<std::uint64_t>(got);
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      auto end = chunk.find('\n');
      if (end == std::string_view::npos) {
        // The line goes on in the next chunk, or stays unreported if no newline follows.
        pending.append(chunk);
        break;
      }
      std::string_view line = chunk.substr(0, end);
      if (!pending.empty()) {
        pending.append(line);
        line = pending;
      }
      result.end.offset = saturating_add(result.end.offset, line.size() + 1);
      if (skipping) {
        skipping = false;
      } else {
        on_line(line, result.end.lines);
        result.end.lines = saturating_add(result.end.lines, 1);
      }
      // Cleared after the callback, because `line` may be a view into this string.
      pending.clear();
      chunk.remove_prefix(end + 1);
    }
  }
  return result;
}

}  // namespace vellumark::agent_sessions
