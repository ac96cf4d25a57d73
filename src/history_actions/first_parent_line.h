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

// A walk of head's first-parent line down to a commit: the newest commit it read (head's commit,
// or empty when it read none) and the line that first_parent_line_down_to answers.
struct FirstParentWalk {
  std::string top;
  std::optional<std::vector<LineCommit>> line;
};

// The commits from `commit` (a full id) up to `head` on head's first-parent line, oldest first
// (`commit` first, with all its parents); none when `commit` is not on that line. The walk
// stops at the commit's parents, so it reads no more history than it lists, and the one run
// answers both where the line ends and what lies below it.
Result<std::optional<std::vector<LineCommit>>> first_parent_line_down_to(
    const std::filesystem::path& repository, const std::string& head, const std::string& commit);

// The same walk in two steps, for a caller that starts it before it knows the commit's id (or
// HEAD's, giving the head by name and checking `top` later): head's
// line, newest first, read down to the commit that `below` names for git; then that line cut
// at the commit. Git leaves out whole ancestries, so when the commit is on the line read, no
// commit above it is missing, whatever `below` named.
Result<std::vector<LineCommit>> read_first_parent_line(const std::filesystem::path& repository,
                                                       const std::string& head,
                                                       const std::string& below);
FirstParentWalk cut_first_parent_line(std::vector<LineCommit> line, const std::string& commit);

// Head's first-parent line, newest first, read only as far as `enough` needs: it sees each
// commit as it arrives and answers true once it has its answer. The whole line when it never
// does.
Result<std::vector<LineCommit>> first_parent_line_until(
    const std::filesystem::path& repository, const std::string& head,
    const std::function<bool(const LineCommit&)>& enough);

}  // namespace vellumark
