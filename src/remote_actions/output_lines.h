#pragma once

// The line and field splitting of git's listings that the remote actions read.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumark {

// Lines end at "\n" (a "\r" before it dropped); empty lines are skipped.
template <class Visit>
void for_each_output_line(std::string_view text, Visit visit) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) visit(line);
  }
}

// Both sides of the first tab; none without one.
inline std::optional<std::pair<std::string_view, std::string_view>> split_at_tab(
    std::string_view line) {
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  return std::pair{line.substr(0, tab), line.substr(tab + 1)};
}

// The words of a text, split at runs of white space.
inline std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t start = line.find_first_not_of(" \t\n\r\v\f", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\n\r\v\f", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace vellumark
