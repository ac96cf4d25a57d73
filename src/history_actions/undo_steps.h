#pragma once

// The entries of the undo journal: what undo executes and what redo executes.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "git_command/verbs/git_config.h"
#include "history_actions/snapshot_types.h"

namespace vellumark {

// Checks every listed file and index entry, then writes each target state.
struct RestoreSnapshotStep {
  std::vector<PathSnapshotChange> paths;
};
// The configuration a deleted branch had ("branch.<name>.*"), put back with the branch.
struct BranchConfig {
  std::string section;  // "branch.<name>"
  std::vector<ConfigEntry> values;
  bool operator==(const BranchConfig&) const = default;
};

// Creates the reference at the commit unless it exists, then writes the configuration.
struct CreateRefStep {
  std::string reference;
  std::string commit;
  std::optional<BranchConfig> config;
};
// Deletes the reference if it still points at the commit, then removes the configuration.
struct DeleteRefStep {
  std::string reference;
  std::string commit;
  std::optional<BranchConfig> config;
};
// Moves the reference from `expected` to `target`; by a hard reset when it is checked out.
struct MoveRefStep {
  std::string reference;
  std::string expected;
  std::string target;
  bool checked_out = false;
};
struct RefMove {
  std::string reference;
  std::string expected;
  std::string target;
  bool operator==(const RefMove&) const = default;
};
// Moves every reference, then brings the working tree to the checked-out one's target.
struct MoveRefsStep {
  std::vector<RefMove> moves;
  std::optional<std::string> checked_out_ref;
};

// Where HEAD stood before a created branch was checked out.
struct PreviousBranch {
  std::string name;
};
struct PreviousDetached {
  std::string commit;
};
using PreviousHead = std::variant<PreviousBranch, PreviousDetached>;

// With `deleting`: back to the previous head if the branch is checked out, then the branch
// deleted; without: the branch created at the commit again and checked out.
struct BranchCreationStep {
  PreviousHead previous_head;
  std::string branch;
  std::string commit;
  bool deleting = false;
};
// Always refuses with the message.
struct IrreversibleStep {
  std::string message;
};

// Put this stash entry back; remove the entry of this commit; or nothing.
struct StashStore {
  std::string commit;
  std::string message;
};
struct StashDrop {
  std::string commit;
  std::string message;
};
struct NoStashChange {};
using StashChange = std::variant<StashStore, StashDrop, NoStashChange>;

// The paths restored as RestoreSnapshotStep does, then the stash change.
struct StashSnapshotStep {
  StashChange stash_change;
  std::vector<PathSnapshotChange> paths;
  // Every path the action captured. A drop is refused while the stash holds a change to a path
  // outside them, which restoring could not have put back: dropping it would lose that change.
  // None where nothing is restored (the redo of a deletion).
  std::optional<std::vector<std::string>> captured_paths;
};

using AppActionStep =
    std::variant<RestoreSnapshotStep, CreateRefStep, DeleteRefStep, MoveRefStep, MoveRefsStep,
                 BranchCreationStep, IrreversibleStep, StashSnapshotStep>;

// The step that takes this one back; the inverse of the inverse is the step itself.
AppActionStep inverse_step(const AppActionStep& step);

// The bytes a step holds, its snapshots' contents counted once.
std::size_t step_bytes(const AppActionStep& step);

struct AppActionEntry {
  std::string label;  // what the action was, for a message that names it
  std::string undo_label;
  std::string redo_label;
  AppActionStep undo_step;
  AppActionStep redo_step;
};

// One visitor of a variant out of one lambda for each alternative.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace vellumark
