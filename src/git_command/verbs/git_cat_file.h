#pragma once

// "git cat-file" in its batch forms: object names travel on standard input, so none can ever
// be read as an option.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// One "%(objectname)" line per name of the input ("<name> missing" for an unknown one).
GitRun batch_check_run(const std::filesystem::path& repository, std::string_view input);
// Each object's "<id> <type> <size>" header line, then its bytes.
GitRun batch_run(const std::filesystem::path& repository, std::string_view input);

// The header and the bytes of the first object of batch output; none when the output does
// not hold one whole object.
struct BatchObject {
  std::string_view id;
  std::string_view type;
  std::string_view content;
};
std::optional<BatchObject> parse_first_batch_object(std::string_view output);

}  // namespace vellumark
