#pragma once

// The branch points an interactive rebase of the checked-out branch can start from: the merge
// base of HEAD with its upstream and with every other local and remote branch, each with the
// number of commits above it, nearest first after the upstream and the usual trunk names.
// Answers are those of "git merge-base" and "git rev-list --count" per branch, read in a few
// batched walks; a branch whose answer those walks cannot prove is asked about alone.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/interactive_rebase_records.h"

namespace vellumark {

Result<std::vector<RebaseBaseCandidate>> list_rebase_base_candidates(
    const std::filesystem::path& repository, const std::string& branch, const std::string& head);

}  // namespace vellumark
