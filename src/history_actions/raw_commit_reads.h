#pragma once

// Commit objects read as their own bytes, many in one git run.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_object_rewrite.h"

namespace vellumark {

// Every commit of `ids` (full ids), keyed by id; a failure when one of them is not a commit.
Result<std::map<std::string, RawCommit>> read_raw_commits(const std::filesystem::path& repository,
                                                          const std::vector<std::string>& ids);

}  // namespace vellumark
