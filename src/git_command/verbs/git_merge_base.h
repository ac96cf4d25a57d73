#pragma once

// "git merge-base": how two commits relate.

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// "merge-base --is-ancestor": exit code 0 yes, 1 no, anything else a failure.
GitRun is_ancestor_run(const std::filesystem::path& repository, const std::string& ancestor,
                       const std::string& descendant);

// "merge-base": a best common ancestor of the two commits; exit code 1 with no output when
// they share none.
GitRun merge_base_run(const std::filesystem::path& repository, const std::string& first,
                      const std::string& second);

// Whether `ancestor` is reachable from `descendant` (a commit is its own ancestor); any
// failure of git, an unknown commit included, reads as no.
Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant);

}  // namespace vellumark
