#pragma once

// The repository's worktrees as git lists them: where each branch is checked out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "records/record_fields.h"

namespace vellumark {

struct WorktreeListEntry {
  std::string path;
  std::string name;
  std::optional<std::string> head;
  std::optional<std::string> branch;  // without "refs/heads/"
  std::optional<std::string> source_branch;
  bool bare = false;
  bool detached = false;
  bool prunable = false;
  bool stale = false;  // prunable, and its folder cannot be read
  bool operator==(const WorktreeListEntry&) const = default;
};

constexpr auto record_description(records::Tag<WorktreeListEntry>) {
  using E = WorktreeListEntry;
  return records::describe<E>(
      "WorktreeListEntry", records::path_field("path", &E::path), records::field("name", &E::name),
      records::field("head", &E::head), records::field("branch", &E::branch),
      records::field("sourceBranch", &E::source_branch), records::field("bare", &E::bare),
      records::field("detached", &E::detached), records::field("prunable", &E::prunable),
      records::field("stale", &E::stale));
}

// How the listing's fields end: a line feed (a carriage return before it dropped), or NUL
// ("-z", where a path may hold any byte but NUL).
enum class WorktreeListForm { Lines, NulTerminated };

// Git's "--porcelain" blocks in git's order, without source branches and staleness.
Result<std::vector<WorktreeListEntry>> parse_worktree_list(
    std::string_view text, WorktreeListForm form = WorktreeListForm::Lines);

// The listing of the repository, read with "-z" (the line form for a git without it): the entry of
// the repository itself carries the path exactly as given, a prunable entry whose folder is gone is
// stale, and each branch has its source branch.
Result<std::vector<WorktreeListEntry>> read_worktree_list(const std::filesystem::path& repository);

}  // namespace vellumark
