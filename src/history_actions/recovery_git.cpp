/*
 * Turns a repository state into the git arguments that continue, skip or abort its operation, and
 * runs a chosen list with editors that need no terminal. The plan formats these arguments as text
 * and the execution runs them, so both rest on the same mapping. Pins and editor variables are
 * added only for the run and do not show in the plan's text.
 */
#include "history_actions/recovery_git.h"

#include "git_command/verbs/git_operation_steps.h"
#include "git_command/verbs/git_rebase.h"
#include "history_actions/history_action_git.h"
#include "history_actions/rebase_editor_command.h"
#include "history_actions/rewrite_bookkeeping.h"

namespace vellumark {
namespace {

// Runs through sh, where "true" is a built-in: no program is looked up.
constexpr std::string_view kNoEditor = "true";

// With skip false the skip list stays empty, which callers read as not offered. Merge is that
// case, as git merge has no skip.
RecoveryArguments offered(StoppedOperation operation, bool skip) {
  RecoveryArguments arguments;
  arguments.continue_arguments = operation_step_arguments(operation, OperationStep::Continue);
  if (skip) arguments.skip_arguments = operation_step_arguments(operation, OperationStep::Skip);
  arguments.abort_arguments = operation_step_arguments(operation, OperationStep::Abort);
  return arguments;
}

}  // namespace

const std::optional<GitArguments>& RecoveryArguments::of(
    contract::OperationRecoveryAction action) const {
  switch (action) {
    case contract::OperationRecoveryAction::Continue:
      return continue_arguments;
    case contract::OperationRecoveryAction::Skip:
      return skip_arguments;
    case contract::OperationRecoveryAction::Abort:
      return abort_arguments;
  }
  // Reached only by a value outside the enumeration.
  return abort_arguments;
}

Result<RecoveryArguments> recovery_git_arguments(RepositoryState state) {
  switch (state) {
    // An empty set is a success here, unlike the failure for Clean and Bisect: a plan can still be
    // made that lists the conflicted paths.
    case RepositoryState::Conflict:
      return RecoveryArguments{};
    case RepositoryState::Merge:
      return offered(StoppedOperation::Merge, false);
    case RepositoryState::Rebase:
      return offered(StoppedOperation::Rebase, true);
    case RepositoryState::CherryPick:
      return offered(StoppedOperation::CherryPick, true);
    case RepositoryState::Revert:
      return offered(StoppedOperation::Revert, true);
    case RepositoryState::Clean:
    case RepositoryState::Bisect:
      break;
  }
  return std::unexpected(refusal("there is no recoverable Git operation in progress"));
}

std::string format_recovery_command(const GitArguments& arguments) {
  std::string text = "git";
  for (const std::string& argument : arguments) text += " " + argument;
  return text;
}

GitEnvironment recovery_editor_environment(const std::filesystem::path& repository,
                                           RepositoryState state) {
  std::string editor(kNoEditor);
  // Both conditions count: a rebase without the application's state keeps the no-op editor. So
  // does one of ours when no editor program is found, and git then takes its prepared message
  // unchanged.
  if (state == RepositoryState::Rebase && holds_interactive_rebase_state(repository)) {
    if (std::optional<std::string> program = rebase_editor_program()) {
      editor = rebase_editor_command(*program, kMessageEditorSwitch);
    }
  }
  return {{"GIT_EDITOR", editor}, {"GIT_SEQUENCE_EDITOR", std::string(kNoEditor)}};
}

Result<std::string> run_operation_recovery_git(const std::filesystem::path& repository,
                                               RepositoryState state,
                                               const GitArguments& arguments) {
  GitArguments pinned;
  // The same condition as for the message editor, so pins and editor go together.
  if (state == RepositoryState::Rebase && holds_interactive_rebase_state(repository)) {
    pinned = scripted_rebase_continuation_pins();
  }
  // The pins come first, then the caller's arguments, which may themselves begin with hook pins;
  // the verb has to follow them all.
  pinned.insert(pinned.end(), arguments.begin(), arguments.end());
  GitRun run = repository_run(repository, pinned);
  run.environment = recovery_editor_environment(repository, state);
  GitOutput output = VM_TRY(run_history_action(std::move(run)));
  // This includes a continue that went on and stopped at a later conflict, as git exits non-zero
  // there too.
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  return combine_git_output(output);
}

}  // namespace vellumark
