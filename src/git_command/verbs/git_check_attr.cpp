/*
 * Builds the two attribute queries, one for a named attribute and one for all of them, and turns
 * what git prints into records or a map. The map parser works on the record parser's result, so
 * both refuse the same malformed output. Empty output gives an empty result, not a failure.
 */
#include "git_command/verbs/git_check_attr.h"

namespace vellumark {

GitRun check_attr_run(const std::filesystem::path& repository, std::string_view attribute,
                      std::string_view paths_input) {
  GitRun run = repository_run(repository, "check-attr", {"--stdin", "-z", std::string(attribute)});
  run.input = paths_input;
  return run;
}

GitRun check_all_attr_run(const std::filesystem::path& repository, std::string_view paths_input) {
  GitRun run = repository_run(repository, "check-attr", {"--stdin", "-z", "-a"});
  run.input = paths_input;
  return run;
}

std::optional<std::vector<AttributeRecord>> parse_check_attr_records(std::string_view output) {
  std::vector<AttributeRecord> records;
  std::vector<std::string_view> fields;
  while (!output.empty()) {
    std::size_t end = output.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(output.substr(0, end));
    output.remove_prefix(end + 1);
    // Three NUL-ended fields make one record: "a.txt", "text", "set". Fields left over at the end
    // mean the output was cut short, and the whole parse fails.
    if (fields.size() == 3) {
      records.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
      fields.clear();
    }
  }
  if (!fields.empty()) return std::nullopt;
  return records;
}

std::optional<AttributeValues> parse_check_attr_output(std::string_view output) {
  std::optional<std::vector<AttributeRecord>> records = parse_check_attr_records(output);
  if (!records) return std::nullopt;
  AttributeValues values;
  // The key is the path alone, so when a path has several records the last one wins.
  for (AttributeRecord& record : *records) values[std::move(record.path)] = std::move(record.value);
  return values;
}

}  // namespace vellumark
