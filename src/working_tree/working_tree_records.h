/*
 * Defines the full status result and pairs JSON key names with the members that supply their
 * values. Each description is a constexpr overload chosen by its Tag argument, so generic record
 * code can find the form of a type from the type alone. Nested values, such as the entries of a
 * status, have descriptions of their own and are not spelled out again by the type that holds
 * them.
 */
#pragma once

// The JSON forms of the working-tree records, each described once.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "records/record_fields.h"
#include "repository/repository_records.h"
#include "repository/repository_snapshot.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// Built by position in the status query, so the order of these members matters: a new one in the
// middle would shift the values after it.
struct WorkingTreeStatus {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  RepositorySnapshot repository;
  std::vector<WorkingTreeStatusEntry> entries;
  // Some line counts are still being counted: a read soon after answers them.
  bool counts_pending = false;
};

// The key is a separate string from the member pointer: renaming old_path in C++ leaves "oldPath"
// as it is, while changing the string changes what readers of the JSON see.
constexpr auto record_description(records::Tag<WorkingTreeStatusEntry>) {
  using E = WorkingTreeStatusEntry;
  return records::describe<E>(
      "WorkingTreeStatusEntry", records::field("path", &E::path),
      records::field("oldPath", &E::old_path), records::field("indexStatus", &E::index_status),
      records::field("worktreeStatus", &E::worktree_status), records::field("staged", &E::staged),
      records::field("unstaged", &E::unstaged), records::field("untracked", &E::untracked),
      records::field("conflicted", &E::conflicted), records::field("ignored", &E::ignored),
      records::field("submodule", &E::submodule),
      records::field("stagedAdditions", &E::staged_additions),
      records::field("stagedDeletions", &E::staged_deletions),
      records::field("unstagedAdditions", &E::unstaged_additions),
      records::field("unstagedDeletions", &E::unstaged_deletions));
}

constexpr auto record_description(records::Tag<WorkingTreeStatus>) {
  using S = WorkingTreeStatus;
  return records::describe<S>(
      "WorkingTreeStatus", records::field("contractVersion", &S::contract_version),
      records::field("generation", &S::generation), records::field("repository", &S::repository),
      records::field("entries", &S::entries), records::field("countsPending", &S::counts_pending));
}

// The states are listed by hand, with file_tree_entry_state_text giving their texts. A state added
// to the enum is not picked up here by itself.
constexpr auto enum_description(records::Tag<FileTreeEntryState>) {
  using enum FileTreeEntryState;
  return records::describe_enum("FileTreeEntryState", file_tree_entry_state_text, Clean, Modified,
                                Added, Ignored, Deleted);
}

constexpr auto record_description(records::Tag<FileTreeEntry>) {
  return records::describe<FileTreeEntry>("FileTreeEntry",
                                          records::field("path", &FileTreeEntry::path),
                                          records::field("state", &FileTreeEntry::state));
}

// Shares the contractVersion, generation, repository and entries keys with the status, but has no
// countsPending, as a file tree entry carries only a path and a state.
constexpr auto record_description(records::Tag<RepositoryFileTree>) {
  using T = RepositoryFileTree;
  return records::describe<T>(
      "RepositoryFileTree", records::field("contractVersion", &T::contract_version),
      records::field("generation", &T::generation), records::field("repository", &T::repository),
      records::field("entries", &T::entries));
}

// The entries alone, as a JSON list: what both status readers are compared by.
inline std::expected<std::string, std::string> encode_working_tree_status_entries(
    const std::vector<WorkingTreeStatusEntry>& entries) {
  // Returns the JSON in the expected value, or a string in its error side, which callers must
  // check before comparing.
  return records::encode(entries);
}

}  // namespace vellumark
