#pragma once

// The git commands of operation recovery: which of continue, skip and abort a repository state
// offers, the command texts the plan shows, and the runner that never lets git wait for an
// editor.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "records/command_arguments.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// One argument list per action; none where the state does not offer it.
struct RecoveryArguments {
  std::optional<GitArguments> continue_arguments;
  std::optional<GitArguments> skip_arguments;
  std::optional<GitArguments> abort_arguments;
  const std::optional<GitArguments>& of(contract::OperationRecoveryAction action) const;
};

// "clean" and "bisect" hold nothing to recover; "conflict" offers no action.
Result<RecoveryArguments> recovery_git_arguments(RepositoryState state);

// "git " and the arguments joined with blanks.
std::string format_recovery_command(const GitArguments& arguments);

// The editors git gets: a command that ends at once with success and keeps git's prepared
// message, or, for an interactive rebase the application started with a todo, the
// application's own message editor (git asks it for rewords, squashes and amends alike).
// Never a terminal program.
GitEnvironment recovery_editor_environment(const std::filesystem::path& repository,
                                           RepositoryState state);

// The recovery command as the user started it: in the console and cancellable there, logged
// with its arguments, with the editors above (and, for a rebase of ours, the pins it started
// with); a non-zero exit is a failure with git's output.
Result<std::string> run_operation_recovery_git(const std::filesystem::path& repository,
                                               RepositoryState state,
                                               const GitArguments& arguments);

}  // namespace vellumark
