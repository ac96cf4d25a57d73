#pragma once

// Putting local changes away in a new stash: everything under a message the user gives, the
// staged changes alone, or the unstaged and untracked changes with the staged ones kept. Each
// answers with the stash list read afresh; only the stash of unstaged changes can be undone.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"
#include "stashes/stash_entry.h"

namespace vellumark {

Result<std::vector<StashEntry>> create_stash_work(const std::filesystem::path& path,
                                                  const std::string& message);
Result<std::vector<StashEntry>> create_staged_stash_work(const std::filesystem::path& path,
                                                         const std::string& message);
Result<std::vector<StashEntry>> create_unstaged_stash_work(const std::filesystem::path& path,
                                                           const std::string& message);

// The trimmed message, or "Stash on " and where HEAD is when nothing is left.
std::string default_stash_message(const RepositoryHead& head, const std::string& message);

// The tracked paths whose file differs from the index, then the untracked files no ignore rule
// covers, each once, in the order git first printed them.
Result<std::vector<std::string>> list_unstaged_paths(const std::filesystem::path& repository);

// A push that left refs/stash where it was.
AppError stash_not_created_error();

}  // namespace vellumark
