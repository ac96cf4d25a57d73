/*
 * Turns working-tree status values into JSON text through a streaming writer. One function writes
 * a single entry as an object, and both encoders hand it to the writer's array helper, so an entry
 * has the same form in a bare list and in a full status. The finished text, or an error string,
 * comes out when the writer is finished.
 */
#include "working_tree/working_tree_records.h"

#include "repository/repository_records.h"

namespace vellumark {
void write_working_tree_status_entry(records::JsonWriter& writer,
                                     const WorkingTreeStatusEntry& entry) {
  writer.begin_object();
  writer.key("path");
  writer.string(entry.path);
  writer.key("oldPath");
  // Optional members go through the optional writers, so an absent old path or letter stays
  // distinct from an empty string, and an unknown line count from a count of 0.
  writer.optional_string(entry.old_path);
  writer.key("indexStatus");
  writer.optional_string(entry.index_status);
  writer.key("worktreeStatus");
  writer.optional_string(entry.worktree_status);
  writer.key("staged");
  writer.boolean(entry.staged);
  writer.key("unstaged");
  writer.boolean(entry.unstaged);
  writer.key("untracked");
  writer.boolean(entry.untracked);
  writer.key("conflicted");
  writer.boolean(entry.conflicted);
  writer.key("ignored");
  writer.boolean(entry.ignored);
  writer.key("submodule");
  writer.boolean(entry.submodule);
  writer.key("stagedAdditions");
  writer.optional_u64(entry.staged_additions);
  writer.key("stagedDeletions");
  writer.optional_u64(entry.staged_deletions);
  writer.key("unstagedAdditions");
  writer.optional_u64(entry.unstaged_additions);
  writer.key("unstagedDeletions");
  writer.optional_u64(entry.unstaged_deletions);
  writer.end_object();
}

std::expected<std::string, std::string> encode_working_tree_status_entries(
    const std::vector<WorkingTreeStatusEntry>& entries) {
  records::JsonWriter writer;
  writer.array_of(entries, write_working_tree_status_entry);
  // Finishing takes the writer as an rvalue, so nothing may be written to it afterwards.
  return std::move(writer).finish();
}

std::expected<std::string, std::string> encode_working_tree_status(
    const WorkingTreeStatus& status) {
  records::JsonWriter writer;
  // This leaves the result object open: the entries are added to it as one more key, and
  // end_object below closes it.
  begin_repository_result(writer, status.contract_version, status.generation, status.repository);
  writer.key("entries");
  writer.array_of(status.entries, write_working_tree_status_entry);
  writer.end_object();
  return std::move(writer).finish();
}

}  // namespace vellumark
