#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_output.h"
#include "platform/child_command.h"

namespace vellumark {

using GitArguments = std::vector<std::string>;
// Set on the child after everything else, so a pair wins over the base environment.
using GitEnvironment = std::vector<std::pair<std::string, std::string>>;

// No plain git run goes without a deadline; the caller picks the kind of run.
struct GitRunDeadline {
  std::chrono::milliseconds limit;
  std::string_view message;
};
// Reads of a local repository (status, log, show, rev-parse, cat-file): they wait for neither
// the network nor the user, so two minutes only ends a git that hangs.
inline constexpr GitRunDeadline kGitQueryDeadline{std::chrono::minutes(2),
                                                  "Git command timed out after 2 minutes."};
// Local changes, which may run the user's hooks (commit, merge, rebase, stash, am): hooks can
// run whole test suites, so they get fifteen minutes. The default of the runners.
inline constexpr GitRunDeadline kGitChangeDeadline{std::chrono::minutes(15),
                                                   "Git command timed out after 15 minutes."};

// The version gate and the git base command: an unstarted git command, or GitUnavailable.
Result<platform::ChildCommand> new_git_command();

// git in the repository with the leading repository arguments; GIT_OPTIONAL_LOCKS=0 when the
// first argument is "status"; no standard input. Any exit code is a GitOutput.
Result<GitOutput> run_git(const std::filesystem::path& repository, const GitArguments& arguments,
                          const GitEnvironment& environment = {},
                          const GitRunDeadline& deadline = kGitChangeDeadline);
// run_git; a non-zero exit is GitFailed with the combined output.
Result<GitOutput> run_git_checked(const std::filesystem::path& repository,
                                  const GitArguments& arguments,
                                  const GitEnvironment& environment = {},
                                  const GitRunDeadline& deadline = kGitChangeDeadline);
// The combined output text of a successful run.
Result<std::string> run_git_output_text(const std::filesystem::path& repository,
                                        const GitArguments& arguments,
                                        const GitRunDeadline& deadline = kGitChangeDeadline);
Result<std::string> run_git_output_text_with_env(
    const std::filesystem::path& repository, const GitArguments& arguments,
    const GitEnvironment& environment, const GitRunDeadline& deadline = kGitChangeDeadline);
// Standard output of a successful run, decoded lossily and otherwise untouched.
Result<std::string> run_git_stdout(const std::filesystem::path& repository,
                                   const GitArguments& arguments,
                                   const GitRunDeadline& deadline = kGitChangeDeadline);
// The input goes to git's standard input while its output is read; any exit code is a
// GitOutput. A failed write of the input is GitFailed.
Result<GitOutput> run_git_with_input(const std::filesystem::path& repository,
                                     const GitArguments& arguments, std::string_view input,
                                     const GitRunDeadline& deadline = kGitChangeDeadline);

}  // namespace vellumark
