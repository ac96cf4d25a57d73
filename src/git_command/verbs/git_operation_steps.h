#pragma once

// "--continue", "--skip" and "--abort" of a merge, rebase, cherry-pick or revert that git
// stopped in, and what a continue runs its hooks from.

#include <filesystem>

#include "git_command/git_runner.h"

namespace vellumark {

enum class StoppedOperation { Merge, Rebase, CherryPick, Revert };
enum class OperationStep { Continue, Skip, Abort };

// The verb and the step's option.
GitArguments operation_step_arguments(StoppedOperation operation, OperationStep step);

// "-c" pair, to go before the verb: hooks are looked for in `folder` instead of the
// repository's own hooks folder.
GitArguments hooks_folder_pins(const std::filesystem::path& folder);

}  // namespace vellumark
