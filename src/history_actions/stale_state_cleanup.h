#pragma once

// The way back to a repository without what an earlier interactive rebase or history action
// left behind once no Git operation is in progress any more: the interactive-rebase state and
// its safety ref are cleared, and a pending auto-stash is restored.

#include <filesystem>

#include "errors/app_error.h"

namespace vellumark {

// Nothing while a Git operation is in progress: its state still belongs to it.
Result<void> cleanup_stale_interactive_rebase_plan_state_work(const std::filesystem::path& path);

}  // namespace vellumark
