#pragma once

// "git check-attr": what git's own attribute rules say about paths, for the readers that must
// treat files exactly as git does.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// The paths, NUL-ended, go to standard input ("--stdin -z"): no path is ever an argument.
GitRun check_attr_run(const std::filesystem::path& repository, std::string_view attribute,
                      std::string_view paths_input);

// The value git gives one path's attribute: "unspecified", "set", "unset" or the value itself.
using AttributeValues = std::unordered_map<std::string, std::string>;

// The "-z" output, records of path, attribute and value each ended by NUL; nothing when the
// output does not split into whole records.
std::optional<AttributeValues> parse_check_attr_output(std::string_view output);

// Every attribute git finds specified for the paths ("-a", macros expanded), read the same way.
GitRun check_all_attr_run(const std::filesystem::path& repository, std::string_view paths_input);

struct AttributeRecord {
  std::string path;
  std::string attribute;
  std::string value;
};
// The "-z" output record by record, in git's order; nothing when it does not split into whole
// records.
std::optional<std::vector<AttributeRecord>> parse_check_attr_records(std::string_view output);

}  // namespace vellumark
