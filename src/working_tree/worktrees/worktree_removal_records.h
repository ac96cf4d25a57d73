#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_fields.h"
#include "working_tree/worktree_list.h"

namespace vellumark {

// What removing a worktree, or pruning its stale reference, would take with it, for the
// confirmation: git deletes ignored files with the folder without asking, and a prune drops
// every stale reference at once.
struct WorktreeRemovalPlan {
  WorktreeListEntry worktree;
  // The worktree the repository was asked from: git refuses to remove it, and it is never pruned.
  bool current = false;
  std::uint64_t ignored_file_count = 0;
  // The first of them, a wholly ignored folder as one entry ending in "/".
  std::vector<std::string> ignored_files;
  // The other references the same prune would drop.
  std::vector<std::string> other_prunable_worktrees;
};

constexpr auto record_description(records::Tag<WorktreeRemovalPlan>) {
  using P = WorktreeRemovalPlan;
  return records::describe<P>(
      "WorktreeRemovalPlan", records::constant("contractVersion", 1),
      records::field("worktree", &P::worktree), records::field("current", &P::current),
      records::field("ignoredFileCount", &P::ignored_file_count),
      records::path_field("ignoredFiles", &P::ignored_files),
      records::path_field("otherPrunableWorktrees", &P::other_prunable_worktrees));
}

}  // namespace vellumark
