#include <unistd.h>

#include <array>
#include <cerrno>

#include "claude/claude_stream.h"
#include "claude/claude_stream_line_splitter.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

constexpr std::size_t kReadSize = 8'192;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void ClaudeLineSplitter::append(std::string_view bytes) {
  line_.append(bytes);
  // Trimmed only once the line holds twice the limit, so each byte is moved at most a few times.
  if (line_.size() / 2 < longest_line_) return;
  line_.erase(0, line_.size() - longest_line_);
  cut_ = true;
}

void ClaudeLineSplitter::deliver(const LineHandler& on_line) {
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  std::string_view line = line_;
  if (line.size() > longest_line_) {
    line.remove_prefix(line.size() - longest_line_);
    cut_ = true;
  }
  // A cut can fall inside a character; its leftover bytes go with the cut.
  if (cut_) {
    for (int skipped = 0; skipped < 3 && !line.empty() && is_continuation_byte(line.front());
         ++skipped) {
      line.remove_prefix(1);
    }
  }
  if (text::is_valid_utf8(line)) on_line(line);
  line_.clear();
  cut_ = false;
}

void ClaudeLineSplitter::feed(std::string_view bytes, const LineHandler& on_line) {
  for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
    append(bytes.substr(0, end));
    deliver(on_line);
    bytes.remove_prefix(end + 1);
  }
  append(bytes);
}

void ClaudeLineSplitter::finish(const LineHandler& on_line) {
  if (!line_.empty()) deliver(on_line);
}

void split_descriptor_lines(int fd, ClaudeLineSplitter& splitter,
                            const ClaudeLineSplitter::LineHandler& on_line) {
  std::array<char, kReadSize> buffer{};
  while (true) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the stream as its end would: nothing more can come.
    if (got <= 0) break;
    splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), on_line);
  }
  splitter.finish(on_line);
}

void read_claude_lines(int fd, const std::function<void(std::string_view)>& on_line) {
  ClaudeLineSplitter splitter;
  split_descriptor_lines(fd, splitter, on_line);
}

}  // namespace vellumark::claude
