#include "git_command/git_output.h"

#include <vector>

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr char kEscape = '\x1b';

// Where the terminal control sequence (ESC "[", parameters, one final byte) that starts at
// `at` ends. One cut short by the end of what git has written so far ends there; an ESC that
// starts no such sequence is no control and ends at itself.
std::size_t control_sequence_end(std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i == text.size()) return i;
  if (text[i] != '[') return at;
  for (++i; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x40 && byte <= 0x7e) return i + 1;  // the final byte
    if (byte < 0x20 || byte > 0x3f) return at;       // not a parameter or intermediate byte
  }
  return i;
}

}  // namespace

std::string split_progress_lines(std::string_view bytes) {
  const std::string text = text::to_utf8_lossy(bytes);
  std::vector<std::string> lines;
  std::string line;
  auto end_line = [&] {
    std::string_view kept(line);
    kept.remove_suffix(trailing_unicode_space(kept));
    if (!kept.empty()) lines.emplace_back(kept);
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      // Carriage returns before a line feed only end the line, as "\r\n" does (ssh writes its
      // own messages so); any other one redraws it: what follows replaces what came since
      // the last line feed.
      const std::size_t next = text.find_first_not_of('\r', i);
      if (next != std::string::npos && text[next] == '\n') {
        i = next;
        end_line();
      } else {
        line.clear();
        if (next == std::string::npos) break;
        i = next - 1;
      }
    } else if (c == kEscape && control_sequence_end(text, i) != i) {
      // Erasing to the end of the line, colours and the like mean nothing in a text.
      i = control_sequence_end(text, i) - 1;
    } else {
      line += c;
    }
  }
  end_line();

  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  return std::string(trim_unicode_space(joined));
}

std::string combine_git_output(std::string_view stdout_bytes, std::string_view stderr_bytes) {
  std::string out = split_progress_lines(stdout_bytes);
  std::string err = split_progress_lines(stderr_bytes);
  if (out.empty()) return err;
  if (err.empty()) return out;
  return out + "\n" + err;
}

}  // namespace vellumark
