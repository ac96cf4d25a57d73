#pragma once

// What the commit actions, history rewriting and remotes share with the branch actions: a
// revision resolved to its commit, and how two commits relate.

#include <filesystem>
#include <string>

#include "errors/app_error.h"

namespace vellumark::branch_actions {

// The full id of the commit the revision names (a tag is followed to its commit); git's
// message when it names none. Read from standard output alone, so a warning git prints on
// standard error never becomes part of the id.
Result<std::string> resolve_commit_oid(const std::filesystem::path& repository,
                                       const std::string& revision);

// Whether `ancestor` is reachable from `descendant` (a commit is its own ancestor); a failure
// of git other than "no" is an error with git's output, never read as "no".
Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant);

}  // namespace vellumark::branch_actions
