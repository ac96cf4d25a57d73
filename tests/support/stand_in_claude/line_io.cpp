/*
 * Splits a descriptor's bytes into lines through a buffer that outlives each call, so one read may
 * serve several lines and one line may need several reads; the write side loops until the whole
 * view is out.
 */
#include "support/stand_in_claude/line_io.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vellumark::stand_in_claude {

std::optional<std::string> LineReader::next() {
  for (;;) {
    if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end + 1);
      buffer_.erase(0, end + 1);
      return line;
    }
    // Buffered whole lines go out first; then a remainder such as "abc" comes once, and the
    // emptied buffer makes the next call give none.
    if (ended_) {
      if (buffer_.empty()) return std::nullopt;
      return std::exchange(buffer_, {});
    }
    char chunk[65536];
    ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ended_ = true;
    } else {
      buffer_.append(chunk, static_cast<std::size_t>(count));
    }
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace vellumark::stand_in_claude
