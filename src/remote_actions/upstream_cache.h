#pragma once

// The upstreams of the branches, kept per repository: the reading before a fetch serves the
// one after it, and the next fetch's, while the configuration stays as it was and the
// repository has the same branches.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "remote_actions/reference_targets.h"

namespace vellumark {

// (short branch name, full upstream reference name), in git's order; branches without an
// upstream are left out.
using BranchUpstreams = std::vector<std::pair<std::string, std::string>>;

// The kept upstreams of the branches `targets` lists, or `read`'s, kept when the repository's
// configuration could be stamped before it ran.
Result<BranchUpstreams> kept_branch_upstreams(const std::filesystem::path& repository,
                                              const ReferenceTargets& targets,
                                              const std::function<Result<BranchUpstreams>()>& read);

// Forgets every kept reading (tests).
void clear_kept_branch_upstreams();

}  // namespace vellumark
