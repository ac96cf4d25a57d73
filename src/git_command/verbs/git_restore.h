#pragma once

// "git restore": a side of the selected paths set back from the one below it.

#include <filesystem>
#include <span>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// The index entries from HEAD: the files leave the index as HEAD has them.
GitRun restore_staged_run(const std::filesystem::path& repository,
                          std::span<const std::string> paths, std::string& input);
// The working-tree files from the index; staged changes stay.
GitRun restore_worktree_run(const std::filesystem::path& repository,
                            std::span<const std::string> paths, std::string& input);

}  // namespace vellumark
