#include "git_command/logged_git_runs.h"

#include "git_command/operation_log.h"

namespace vellumark {

void record_git_operation(const std::filesystem::path& repository, const GitArguments& arguments,
                          bool succeeded, std::string_view text) {
  append_git_operation_log_entry(repository, arguments, succeeded, text, false);
}

void record_git_output(const std::filesystem::path& repository, const GitArguments& arguments,
                       const GitOutput& output) {
  record_git_operation(repository, arguments, output.succeeded(), combine_git_output(output));
}

void record_git_output_with_arguments(const std::filesystem::path& repository,
                                      const GitArguments& arguments, const GitOutput& output) {
  append_git_operation_log_entry(repository, arguments, output.succeeded(),
                                 combine_git_output(output), false);
}

void record_git_run_result(const std::filesystem::path& repository, const GitArguments& arguments,
                           const Result<GitOutput>& result) {
  if (!result) {
    record_git_operation(repository, arguments, false, format_app_error(result.error()));
  } else {
    record_git_output(repository, arguments, *result);
  }
}

void record_git_text_result(const std::filesystem::path& repository, const GitArguments& arguments,
                            const Result<std::string>& result) {
  if (!result) {
    record_git_operation(repository, arguments, false, format_app_error(result.error()));
  } else {
    record_git_operation(repository, arguments, true, *result);
  }
}

Result<GitOutput> run_logged_git(const std::filesystem::path& repository,
                                 const GitArguments& arguments, const GitRunDeadline& deadline) {
  Result<GitOutput> result = run_git(repository, arguments, {}, deadline);
  record_git_run_result(repository, arguments, result);
  return result;
}

Result<std::string> run_logged_git_text(const std::filesystem::path& repository,
                                        const GitArguments& arguments,
                                        const GitRunDeadline& deadline) {
  Result<std::string> result = run_git_output_text(repository, arguments, deadline);
  record_git_text_result(repository, arguments, result);
  return result;
}

Result<std::string> run_logged_git_with_input(const std::filesystem::path& repository,
                                              const GitArguments& arguments, std::string_view input,
                                              const GitRunDeadline& deadline) {
  Result<GitOutput> result = run_git_with_input(repository, arguments, input, deadline);
  record_git_run_result(repository, arguments, result);
  if (!result) return std::unexpected(result.error());
  std::string text = combine_git_output(*result);
  if (!result->succeeded()) return std::unexpected(AppError::git_failed(std::move(text)));
  return text;
}

}  // namespace vellumark
