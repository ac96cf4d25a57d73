#pragma once

// Two or more commits of the checked-out branch's first-parent line, contiguous and above the
// root, made one: at HEAD by a soft reset to the base and one new commit; below HEAD by the
// scripted interactive rebase (the oldest reworded, the others fixed up into it, the rest
// replayed) whose final tree must equal the old HEAD's. Local changes sit in the history-action
// auto-stash meanwhile.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

Result<HistoryActionResult> squash_commits_work(const std::filesystem::path& path,
                                                const std::vector<std::string>& commits,
                                                const std::string& expected_head);

}  // namespace vellumark
