#pragma once

// What every hunk, line and line-edit action reads first: the repository checked, its paths,
// and the file's status entry found by exact bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "repository/call_context.h"
#include "repository/repository_snapshot.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

struct PatchActionTarget {
  std::filesystem::path repository;
  std::optional<std::filesystem::path> root;
  std::optional<WorkingTreeStatusEntry> entry;
};

// The call's repository inspected (a bare one refused; the snapshot the last poll kept while it
// holds) and the entry of `file_path` as git's status reads it now, or none.
Result<PatchActionTarget> read_patch_action_target(const CallContext& call,
                                                   const std::string& file_path);

// The paths an action on the entry can change: the file, and the source of its staged rename,
// which a hunk of the rename takes back with it.
std::vector<std::string> entry_snapshot_paths(const WorkingTreeStatusEntry& entry);

}  // namespace vellumark
