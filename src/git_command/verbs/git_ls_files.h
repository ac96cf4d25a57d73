#pragma once

// "git ls-files": what the index holds, read without touching the working tree.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// Every tracked path.
GitRun ls_files_run(const std::filesystem::path& repository);
// Untracked paths the ignore rules exclude; with `directories`, a wholly ignored folder is one
// entry ending in "/" instead of every file in it.
GitRun ignored_files_run(const std::filesystem::path& repository, bool directories);
// Every index entry with its mode and stage.
GitRun staged_files_run(const std::filesystem::path& repository);
// The entries of unmerged paths: empty output means no conflict. The index alone says so, so
// no hook-capable comparison of the working tree runs.
GitRun unmerged_files_run(const std::filesystem::path& repository);

// The paths of gitlink (submodule) entries in "staged" output, as git printed them.
std::set<std::string> gitlink_paths(std::string_view staged_output);

}  // namespace vellumark
