#pragma once

#include <filesystem>
#include <future>
#include <string>
#include <vector>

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

// The full ids of the commits the revisions name, in order (the first that fails is the
// answer), resolved on a thread of their own in `path` while the caller inspects the
// repository there: neither read needs the other's answer, and the caller still refuses in its
// own order, the inspection's refusals first. Dropping the future waits for the runs to end.
std::future<Result<std::vector<std::string>>> resolve_commits_beside(
    std::filesystem::path path, std::vector<std::string> revisions);

}  // namespace vellumark
