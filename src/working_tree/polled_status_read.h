#pragma once

// The status of a poll. Git's own status lists untracked files one by one only after it has
// compared every tracked one, so on a tree with thousands of them a single run takes a third
// longer than either half alone. Where the answer is provably the same, a poll reads the halves
// side by side: the tracked paths by "git status --untracked-files=no" and the untracked files
// by "git ls-files --others --exclude-standard", which walk the tree by the same rules.
//
// That holds only for the top of a working tree whose index has no gitlink (with untracked
// files left out, git also leaves out what a submodule holds untracked) and whose index did not
// change between the runs. Anything else, a failure of either run included, is read as one run,
// and so is a repository whose last poll listed fewer than a thousand untracked files: there
// the second git would cost more than it saves, and a poll of an unchanged tree runs git's
// status alone.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "working_tree/cli_status.h"

namespace vellumark {

// `listed`, where given, is handed the untracked files as soon as git has listed them, while
// the tracked paths are still being read; a read as one run never calls it. The paths are git's
// bytes. What the last poll listed and what the index held are kept in `cache`, the entry of
// the caches of the call that reads.
using UntrackedListed = std::function<void(std::span<const std::string> paths)>;
Result<StatusRead> read_polled_status(const std::filesystem::path& repository,
                                      RepositoryCache& cache,
                                      const std::optional<std::filesystem::path>& worktree_root,
                                      const UntrackedListed& listed = {});

// How many untracked files a poll must have listed for the next to be read in halves (tests).
void set_status_split_from(std::size_t untracked_files);

}  // namespace vellumark
