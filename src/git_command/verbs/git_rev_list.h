#pragma once

// "git rev-list": how many commits a range holds.

#include <cstddef>
#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// "--count" of a range ("a..b") or of one revision's whole history.
GitRun count_commits_run(const std::filesystem::path& repository, const std::string& range);
// The ids of at most `max_count` commits down the first-parent line from `tip`, newest first.
GitRun first_parent_ids_run(const std::filesystem::path& repository, const std::string& tip,
                            std::size_t max_count);

}  // namespace vellumark
