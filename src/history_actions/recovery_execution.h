#pragma once

// Continue, skip or abort of the interrupted operation a recovery plan showed, only while the
// repository is still in the plan's state; a continue only once nothing is left unmerged, and
// on request with git's hooks switched off for that one command.

#include <filesystem>

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "repository/repository_creation.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

Result<RepositoryActionResult> execute_operation_recovery_work(
    const std::filesystem::path& path, RepositoryState expected_state,
    contract::OperationRecoveryAction action, bool skip_hooks);

}  // namespace vellumark
