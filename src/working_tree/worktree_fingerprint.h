#pragma once

// A short digest of the local changes a confirmation showed: the status of every changed
// path (index entries included) and what its working-tree file holds. An action that throws
// local work away compares it with the digest taken when the user was asked, so an edit saved
// after the question is never lost without being seen.

#include <functional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// Which changed paths count; all of them when empty.
using FingerprintScope = std::function<bool(std::string_view path)>;

// Ignored files are left out: nothing that throws changes away touches them. A clean scope
// gives clean_worktree_fingerprint().
Result<std::string> worktree_fingerprint(const RepositorySnapshot& snapshot,
                                         const FingerprintScope& scope = {});

// The digest of a scope without changes: what a caller that showed none stands for.
std::string clean_worktree_fingerprint();

}  // namespace vellumark
