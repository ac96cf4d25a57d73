#include "text/text_lines.h"

namespace vellumark::text {

std::vector<std::string_view> text_lines(std::string_view text, bool drop_carriage_return) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (drop_carriage_return && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace vellumark::text
