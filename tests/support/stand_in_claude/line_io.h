#pragma once

// Line-at-a-time reading and whole writes of a file descriptor.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark::stand_in_claude {

// Reads one descriptor a line at a time, as the bytes arrived.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line with its line feed; at the end of the stream what is left without one; none
  // once the stream has ended (or a read failed).
  std::optional<std::string> next();

 private:
  int fd_;
  std::string buffer_;
  bool ended_ = false;
};

// Writes every byte, retrying interrupted and partial writes; false when the descriptor fails
// (a closed pipe gives EPIPE, SIGPIPE being ignored).
bool write_all(int fd, std::string_view bytes);

// The line without its line feed and a carriage return before it.
std::string_view without_line_end(std::string_view line);

}  // namespace vellumark::stand_in_claude
