#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// Runs that also leave a completed user (not automatic) entry in the git operation log.

// run_git; the result comes back unchanged (a failing exit is still a GitOutput).
Result<GitOutput> run_logged_git(const std::filesystem::path& repository,
                                 const GitArguments& arguments,
                                 const GitRunDeadline& deadline = kGitChangeDeadline);
// run_git_output_text.
Result<std::string> run_logged_git_text(const std::filesystem::path& repository,
                                        const GitArguments& arguments,
                                        const GitRunDeadline& deadline = kGitChangeDeadline);
// run_git_with_input; the combined output, as GitFailed when the exit code is not 0.
Result<std::string> run_logged_git_with_input(const std::filesystem::path& repository,
                                              const GitArguments& arguments, std::string_view input,
                                              const GitRunDeadline& deadline = kGitChangeDeadline);

// The recorders, also for runs of other subsystems.
void record_git_operation(const std::filesystem::path& repository, const GitArguments& arguments,
                          bool succeeded, std::string_view text);
void record_git_output(const std::filesystem::path& repository, const GitArguments& arguments,
                       const GitOutput& output);
void record_git_output_with_arguments(const std::filesystem::path& repository,
                                      const GitArguments& arguments, const GitOutput& output);
void record_git_run_result(const std::filesystem::path& repository, const GitArguments& arguments,
                           const Result<GitOutput>& result);
void record_git_text_result(const std::filesystem::path& repository, const GitArguments& arguments,
                            const Result<std::string>& result);

}  // namespace vellumark
