#pragma once

// Applying a stash with its staged state, keeping it (apply) or removing it (pop), and removing
// or renaming one. The interface names the stash by its listed reference and the commit it saw;
// each command answers with the stash list read afresh.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "stashes/stash_entry.h"

namespace vellumark {

Result<std::vector<StashEntry>> apply_stash_work(const std::filesystem::path& path,
                                                 const std::string& reference,
                                                 const std::string& expected_commit);
Result<std::vector<StashEntry>> pop_stash_work(const std::filesystem::path& path,
                                               const std::string& reference,
                                               const std::string& expected_commit);
Result<std::vector<StashEntry>> delete_stash_work(const std::filesystem::path& path,
                                                  const std::string& reference,
                                                  const std::string& expected_commit);
// Stores the stash's commit again as the newest entry under the new message, then drops the
// old entry, which the store moved one place down.
Result<std::vector<StashEntry>> rename_stash_work(const std::filesystem::path& path,
                                                  const std::string& reference,
                                                  const std::string& expected_commit,
                                                  const std::string& message);

// Applies (or pops) with the staged state. When git says the staged state cannot be restored
// and the working tree was clean just before, the failed attempt is cleaned away (ignored files
// stay) and the stash applied again without it.
Result<void> run_stash_apply(const std::filesystem::path& repository, const std::string& reference,
                             bool pop, bool tree_was_clean);

}  // namespace vellumark
