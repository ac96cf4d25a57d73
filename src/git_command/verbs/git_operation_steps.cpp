/*
 * Maps a stopped operation and a step to git's words for them: Rebase with Skip gives {"rebase",
 * "--skip"}. The hooks pins come as a separate list because "-c" has to stand ahead of that verb.
 */
#include "git_command/verbs/git_operation_steps.h"

namespace vellumark {
namespace {

std::string verb_of(StoppedOperation operation) {
  switch (operation) {
    case StoppedOperation::Merge:
      return "merge";
    case StoppedOperation::Rebase:
      return "rebase";
    case StoppedOperation::CherryPick:
      return "cherry-pick";
    case StoppedOperation::Revert:
      return "revert";
  }
  // Reached only by a value that is none of the enumerators; the switch has no `default`, so a
  // compiler can warn when a new operation lacks its case.
  return "merge";
}

std::string option_of(OperationStep step) {
  switch (step) {
    case OperationStep::Continue:
      return "--continue";
    case OperationStep::Skip:
      return "--skip";
    case OperationStep::Abort:
      return "--abort";
  }
  return "--abort";
}

}  // namespace

GitArguments operation_step_arguments(StoppedOperation operation, OperationStep step) {
  return {verb_of(operation), option_of(step)};
}

GitArguments hooks_folder_pins(const std::filesystem::path& folder) {
  return {"-c", "core.hooksPath=" + folder.string()};
}

}  // namespace vellumark
