#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace vellumark::claude {

// Cuts a byte stream that arrives in pieces into lines: a line feed ends a line and a carriage
// return before it is dropped; lines that are not valid UTF-8 are skipped. A line longer than
// `longest_line` keeps only its last bytes (cut at a character boundary), so a stream that never
// ends a line holds bounded memory.
class ClaudeLineSplitter {
 public:
  using LineHandler = std::function<void(std::string_view)>;

  explicit ClaudeLineSplitter(std::size_t longest_line = std::numeric_limits<std::size_t>::max())
      : longest_line_(longest_line) {}

  void feed(std::string_view bytes, const LineHandler& on_line);
  // The last line, when the stream ended without a line feed.
  void finish(const LineHandler& on_line);

 private:
  void append(std::string_view bytes);
  void deliver(const LineHandler& on_line);

  std::size_t longest_line_;
  std::string line_;
  // Bytes were dropped from the front of the current line.
  bool cut_ = false;
};

// Reads the descriptor to its end (or to a read error) through 8,192-byte reads, handing each
// piece to the splitter.
void split_descriptor_lines(int fd, ClaudeLineSplitter& splitter,
                            const ClaudeLineSplitter::LineHandler& on_line);

}  // namespace vellumark::claude
