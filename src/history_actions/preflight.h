#pragma once

#include <filesystem>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The snapshot of a repository whose history may change: not bare, and no Git operation (or
// unresolved conflict) in progress. Bare comes first, whatever the state.
Result<RepositorySnapshot> ensure_history_actions_allowed(const std::filesystem::path& path);

}  // namespace vellumark
