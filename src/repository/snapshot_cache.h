#pragma once

#include <filesystem>
#include <optional>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The snapshot of the repository at the path, inspected again only when git changed one of
// the files it depends on (HEAD, the references, the index, the configuration, the state
// markers). The reads that start every history and status call use it; a fresh inspection
// writes its stage records as always, a kept one writes none.
Result<RepositorySnapshot> inspect_repository_cached(const std::filesystem::path& path);

// The kept snapshot while git changed none of the files it depends on; nothing otherwise, and
// never an inspection.
std::optional<RepositorySnapshot> kept_repository_snapshot(const std::filesystem::path& path);

// Forgets every kept snapshot (tests).
void clear_snapshot_cache();

}  // namespace vellumark
