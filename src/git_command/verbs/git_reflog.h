#pragma once

// "git reflog show": the recorded moves of references, newest first, NUL-ended records.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// The branch's newest moves (at most `limit`): the id it moved to, U+001F, the subject.
GitRun branch_reflog_run(const std::filesystem::path& repository, const std::string& branch,
                         int limit);
// The newest entries of every reflog (at most `limit`): the selector with the ref's full name,
// the commit, its abbreviated id, its committer time and the subject, separated by U+001F.
GitRun all_reflogs_run(const std::filesystem::path& repository, int limit);

}  // namespace vellumark
