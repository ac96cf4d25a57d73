#pragma once

// The first-parent line of HEAD down to one commit, read in one walk with each commit's
// parents and subject: what the drop, the reorder and the interactive rebase actions check
// before they replay anything.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

struct LineCommit {
  std::string id;
  std::vector<std::string> parents;
  std::string subject;
};

// The commits from `commit` (a full id) up to `head` on head's first-parent line, oldest first
// (`commit` first, with all its parents); none when `commit` is not on that line. The walk
// stops at the commit's parents, so it reads no more history than it lists, and the one run
// answers both where the line ends and what lies below it.
Result<std::optional<std::vector<LineCommit>>> first_parent_line_down_to(
    const std::filesystem::path& repository, const std::string& head, const std::string& commit);

// Head's first-parent line, newest first, read only as far as `enough` needs: it sees each
// commit as it arrives and answers true once it has its answer. The whole line when it never
// does.
Result<std::vector<LineCommit>> first_parent_line_until(
    const std::filesystem::path& repository, const std::string& head,
    const std::function<bool(const LineCommit&)>& enough);

}  // namespace vellumark
