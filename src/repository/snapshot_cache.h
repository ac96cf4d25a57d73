#pragma once

#include <filesystem>
#include <optional>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The snapshot of the repository at the path, kept in the repository's `cache` and inspected
// again only when git changed one of the files it depends on (HEAD, the references, the index,
// the configuration, the state markers). The reads that start every history and status call
// use it (through `CallContext::snapshot`); a fresh inspection writes its stage records as
// always, a kept one writes none.
Result<RepositorySnapshot> inspect_repository_cached(const std::filesystem::path& path,
                                                     RepositoryCache& cache);

// The snapshot `cache` keeps while git changed none of the files it depends on; nothing
// otherwise, and never an inspection.
std::optional<RepositorySnapshot> kept_repository_snapshot(const std::filesystem::path& path,
                                                           RepositoryCache& cache);

}  // namespace vellumark
