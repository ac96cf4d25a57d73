#pragma once

// Where git keeps a file of ours in the git folder. Git's editors (the sequence and message
// editor modes) need only this of the rebase bookkeeping, so it has no inspection beside it.

#include <filesystem>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The path git gives a file of ours in the git folder (per worktree), joined to the repository
// when relative.
Result<std::filesystem::path> git_state_file_path(const std::filesystem::path& repository,
                                                  std::string_view name);

// The path git gives "vellumark/rebase-reword.json", joined to the repository when relative.
Result<std::filesystem::path> rebase_reword_file_path(const std::filesystem::path& repository);

}  // namespace vellumark
