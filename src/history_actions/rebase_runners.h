#pragma once

// The plain rebases of history rewriting, inside the auto-stash bracket: local changes are
// saved before git runs and restored after, whatever git did. A rebase that finished, and one
// that stopped in git's rebase state (a conflict to resolve), are successes; only a rebase that
// failed without stopping is an error. Each run is one entry of the git operation log, which
// the user can follow and cancel from the console.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_output.h"
#include "git_command/git_runner.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The rebase `arguments` run between save and restore of the snapshot's local changes: git's
// own outcome when it finished or stopped. A failed restore after a finished or stopped rebase
// says so around the restore's error; after a failed rebase both errors are joined by "; ".
Result<GitOutput> run_rebase_with_autostash(const RepositorySnapshot& before,
                                            const GitArguments& arguments);

}  // namespace vellumark
