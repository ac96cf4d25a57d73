/*
 * Turns results of git runs into completed entries of the git operation log. Each helper settles
 * whether the run succeeded and which text to keep, and the entry goes to
 * append_git_operation_log_entry with automatic set to false.
 */
#include "git_command/logged_git_runs.h"

#include "git_command/operation_log.h"

namespace vellumark {

void record_git_operation(const std::filesystem::path& repository,
                          const std::vector<std::string>& arguments, bool succeeded,
                          std::string_view text) {
  append_git_operation_log_entry(repository, arguments, succeeded, text, false);
}

void record_git_output(const std::filesystem::path& repository,
                       const std::vector<std::string>& arguments, const GitOutput& output) {
  record_git_operation(repository, arguments, output.succeeded(), combine_git_output(output));
}

void record_git_output_with_arguments(const std::filesystem::path& repository,
                                      const std::vector<std::string>& arguments,
                                      const GitOutput& output) {
  append_git_operation_log_entry(repository, arguments, output.succeeded(),
                                 combine_git_output(output), false);
}

// A run that ended with a non-zero exit code is still a GitOutput, so its success is read from the
// output; an error has no output and is recorded by its display text.
void record_git_run_result(const std::filesystem::path& repository,
                           const std::vector<std::string>& arguments,
                           const Result<GitOutput>& result) {
  if (!result) {
    record_git_operation(repository, arguments, false, format_app_error(result.error()));
  } else {
    record_git_output(repository, arguments, *result);
  }
}

// Text carries no exit code, so a value counts as success; a failed run must arrive as an error,
// as checked_text gives it.
void record_git_text_result(const std::filesystem::path& repository,
                            const std::vector<std::string>& arguments,
                            const Result<std::string>& result) {
  if (!result) {
    record_git_operation(repository, arguments, false, format_app_error(result.error()));
  } else {
    record_git_operation(repository, arguments, true, *result);
  }
}

}  // namespace vellumark
