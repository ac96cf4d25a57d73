#include "git_command/git_output.h"

#include <vector>

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {

std::string split_progress_lines(std::string_view bytes) {
  std::string text = text::to_utf8_lossy(bytes);
  std::vector<std::string_view> lines;
  std::string_view view(text);
  std::size_t line_start = 0;
  auto keep = [&](std::size_t end) {
    std::string_view line = view.substr(line_start, end - line_start);
    line.remove_suffix(trailing_unicode_space(line));
    if (!line.empty()) lines.push_back(line);
  };
  for (std::size_t i = 0; i < view.size(); ++i) {
    if (view[i] == '\n') {
      keep(i);
      line_start = i + 1;
    } else if (view[i] == '\r') {
      // A redraw: what came since the last line feed is replaced by what follows.
      line_start = i + 1;
    }
  }
  keep(view.size());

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
