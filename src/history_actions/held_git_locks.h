#pragma once

// The lock files of git's that are in place in a repository. A git that holds one is at work;
// one that was killed leaves it behind, and every git that needs the file then fails, some
// half-way: an abort that had reset the index stops at HEAD.lock with HEAD unmoved.

#include <string>
#include <vector>

#include "repository/repository_snapshot.h"

namespace vellumark {

// The paths, sorted: the index's and HEAD's locks and every other "*.lock" of the git folder
// and of its rebase and sequencer folders (but the application's own), and the locks of the
// checked-out branch and of packed-refs in the common folder.
std::vector<std::string> list_held_git_locks(const RepositorySnapshot& snapshot);

}  // namespace vellumark
