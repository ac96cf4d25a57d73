#pragma once

// "git diff --name-only": which paths differ, NUL-ended, renames shown as their two paths.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Tracked paths whose working-tree file differs from the index.
GitRun unstaged_paths_run(const std::filesystem::path& repository);
// Paths whose index entry differs from HEAD.
GitRun staged_paths_run(const std::filesystem::path& repository);
// Paths whose index entry differs from HEAD, one a line as the user's configuration prints
// them: nothing printed when the index matches HEAD.
GitArguments staged_names_arguments();
// Paths left unmerged in the index, each once.
GitRun unmerged_paths_run(const std::filesystem::path& repository);
// Paths that differ between two commits (full ids or names git resolves).
GitRun commit_diff_paths_run(const std::filesystem::path& repository, const std::string& from,
                             const std::string& to);

}  // namespace vellumark
