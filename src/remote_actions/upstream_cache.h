#pragma once

// The upstreams of the branches, kept in the repository's entry of the caches: the reading
// before a fetch serves the one after it, and the next fetch's, while the configuration stays
// as it was and the repository has the same branches.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "remote_actions/reference_targets.h"

namespace vellumark {

// (short branch name, full upstream reference name), in git's order; branches without an
// upstream are left out.
using BranchUpstreams = std::vector<std::pair<std::string, std::string>>;

// The upstreams of the branches `targets` lists that `cache` keeps, or `read`'s, kept there when
// the repository's configuration could be stamped before it ran.
Result<BranchUpstreams> kept_branch_upstreams(RepositoryCache& cache,
                                              const std::filesystem::path& repository,
                                              const ReferenceTargets& targets,
                                              const std::function<Result<BranchUpstreams>()>& read);

}  // namespace vellumark
