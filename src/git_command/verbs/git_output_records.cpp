#include "git_command/verbs/git_output_records.h"

namespace vellumark {

std::vector<std::string_view> nul_records(std::string_view output) {
  std::vector<std::string_view> records;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) records.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return records;
}

std::vector<std::string_view> log_records(std::string_view output) {
  std::vector<std::string_view> records;
  for (std::string_view record : nul_records(output)) {
    if (record.front() == '\n') record.remove_prefix(1);
    if (!record.empty()) records.push_back(record);
  }
  return records;
}

std::vector<std::string_view> output_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  return lines;
}

}  // namespace vellumark
