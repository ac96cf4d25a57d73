#pragma once

// "git rev-list": how many commits a range holds.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// "--count" of a range ("a..b") or of one revision's whole history.
GitRun count_commits_run(const std::filesystem::path& repository, const std::string& range);

}  // namespace vellumark
