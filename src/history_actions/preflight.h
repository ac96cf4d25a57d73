#pragma once

#include <filesystem>

#include "errors/app_error.h"
#include "repository/inspect_repository.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The snapshot of a repository whose history may change: not bare, and no Git operation (or
// unresolved conflict) in progress. Bare comes first, whatever the state. With
// `InspectionReuse::SettledParts`, the parts whose files stat shows unchanged since they were
// read (the repository's paths, its remotes, the index's conflicts) are taken as read; HEAD and
// the operation state never are.
Result<RepositorySnapshot> ensure_history_actions_allowed(
    const std::filesystem::path& path, InspectionReuse reuse = InspectionReuse::None);

}  // namespace vellumark
