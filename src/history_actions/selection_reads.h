#pragma once

// What a cherry-pick selection reads of its commits, in a number of git runs that does not grow
// with the selection: every entry resolved in one batch, and every commit's parents, subject and
// changes in one listing. What a batch cannot take goes commit by commit through the readers of
// a single commit, which give the same answers.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/commit_details.h"

namespace vellumark {

// The full commit id of every entry, in the order given. An entry the batch does not resolve is
// resolved alone, so its failure is the one a single commit's plan meets.
Result<std::vector<std::string>> resolve_selected_commits(const std::filesystem::path& repository,
                                                          const std::vector<std::string>& entries);

// Each commit's parents and subject and, with `with_changes`, its files and line counts against
// its first parent (a merge's are not read: a selection refuses it), keyed by full id. A root
// commit's files are read alone, as a single commit's plan reads them.
Result<std::unordered_map<std::string, CommitDetails>> read_selected_commits(
    const std::filesystem::path& repository, const std::vector<std::string>& ids,
    bool with_changes);

}  // namespace vellumark
