#pragma once

// "git add": working-tree files into the index.

#include <filesystem>
#include <span>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// New, modified and deleted files of the selection alike, in one run.
GitRun add_paths_run(const std::filesystem::path& repository, std::span<const std::string> paths,
                     std::string& input);
// Every change of the working tree: "add" ".".
GitRun add_all_run(const std::filesystem::path& repository);

}  // namespace vellumark
