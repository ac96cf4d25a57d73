#pragma once

// "git ls-tree": the paths a commit's tree holds.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Every file path of the commit's whole tree, NUL-ended. ls-tree takes no "--end-of-options",
// so callers hand it full ids only.
GitRun tree_paths_run(const std::filesystem::path& repository, const std::string& commit);

}  // namespace vellumark
