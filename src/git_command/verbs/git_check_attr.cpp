#include "git_command/verbs/git_check_attr.h"

namespace vellumark {

GitRun check_attr_run(const std::filesystem::path& repository, std::string_view attribute,
                      std::string_view paths_input) {
  GitRun run = repository_run(repository, "check-attr", {"--stdin", "-z", std::string(attribute)});
  run.input = paths_input;
  return run;
}

std::optional<AttributeValues> parse_check_attr_output(std::string_view output) {
  AttributeValues values;
  std::vector<std::string_view> fields;
  while (!output.empty()) {
    std::size_t end = output.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(output.substr(0, end));
    output.remove_prefix(end + 1);
    if (fields.size() == 3) {
      values[std::string(fields[0])] = std::string(fields[2]);
      fields.clear();
    }
  }
  if (!fields.empty()) return std::nullopt;
  return values;
}

}  // namespace vellumark
