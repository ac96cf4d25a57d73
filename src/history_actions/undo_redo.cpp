/*
 * Runs the undo or redo step of a repository's newest entry. undo_redo_app_action takes the write
 * lock, takes the entry out of the journal, sends its step to the run_step overload for that kind,
 * puts the entry back according to the outcome and returns a fresh look at the repository. Undo
 * and redo share the overloads, because a step describes one direction, with the state it expects
 * and the state it leads to. A new kind of step needs its own overload here, or std::visit does
 * not compile.
 */
#include "history_actions/undo_redo.h"

#include <fmt/format.h>

#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_switch.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/repository_key.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_step_runs.h"
#include "history_actions/working_tree_snapshot.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

Result<void> run_step(const std::filesystem::path& path, const RestoreSnapshotStep& step) {
  return restore_working_tree_snapshot(path, step.paths);
}

Result<void> run_step(const std::filesystem::path& path, const CreateRefStep& step) {
  if (VM_TRY(verify_ref_exists(path, step.reference))) {
    return std::unexpected(
        refusal(fmt::format("cannot undo because {} already exists", step.reference)));
  }
  // The reference comes before its configuration, so a failed creation leaves no settings behind
  // for a branch that is not there.
  VM_TRY(run_undo_git(path, create_ref_arguments(step.reference, step.commit)));
  if (step.config) VM_TRY(restore_branch_config(path, *step.config));
  return {};
}

Result<void> run_step(const std::filesystem::path& path, const DeleteRefStep& step) {
  VM_TRY(verify_ref_unchanged(path, step.reference, step.commit));
  VM_TRY(run_undo_git(path, delete_ref_arguments(step.reference, step.commit)));
  if (step.config) VM_TRY(remove_branch_config(path, step.config->section));
  return {};
}

Result<void> run_step(const std::filesystem::path& path, const MoveRefStep& step) {
  VM_TRY(verify_ref_unchanged(path, step.reference, step.expected));
  if (!step.checked_out) {
    return run_undo_git(path, move_ref_arguments(step.reference, step.target, step.expected));
  }
  // A hard reset moves the branch, the index and the files together; moving the reference alone
  // would make the difference between the two commits show up as changes. It also overwrites local
  // edits, hence both checks first.
  VM_TRY(ensure_hard_reset_allowed(path, step.reference, step.target));
  VM_TRY(ensure_no_tracked_changes(path));
  return run_undo_git(path, reset_arguments("--hard", step.target));
}

Result<void> run_step(const std::filesystem::path& path, const MoveRefsStep& step) {
  constexpr std::string_view kNoWorkingTree = "cannot update working tree for undo";
  if (step.checked_out_ref) VM_TRY(ensure_no_tracked_changes(path));
  if (step.moves.empty()) {
    if (!step.checked_out_ref) return {};
    return std::unexpected(refusal(std::string(kNoWorkingTree)));
  }
  for (const RefMove& move : step.moves)
    VM_TRY(verify_ref_unchanged(path, move.reference, move.expected));
  // Everything that can refuse does so before the first reference moves.
  const RefMove* checked_out = nullptr;
  if (step.checked_out_ref) {
    for (const RefMove& move : step.moves) {
      if (move.reference == *step.checked_out_ref) {
        checked_out = &move;
        break;
      }
    }
    if (!checked_out) return std::unexpected(refusal(std::string(kNoWorkingTree)));
    VM_TRY(ensure_hard_reset_allowed(path, checked_out->reference, checked_out->target));
  }
  for (const RefMove& move : step.moves) {
    VM_TRY(run_undo_git(path, move_ref_arguments(move.reference, move.target, move.expected)));
  }
  if (!checked_out) return {};
  // The loop has already moved the reference, so this brings the index and the files to the same
  // commit.
  return run_undo_git(path, reset_arguments("--hard", checked_out->target));
}

Result<void> run_step(const std::filesystem::path& path, const BranchCreationStep& step) {
  const std::string reference = "refs/heads/" + step.branch;
  if (!step.deleting) {
    if (VM_TRY(verify_ref_exists(path, reference))) {
      return std::unexpected(
          refusal(fmt::format("cannot redo because {} already exists", reference)));
    }
    return run_undo_git(path, switch_create_arguments(step.branch, step.commit));
  }
  VM_TRY(verify_ref_unchanged(path, reference, step.commit));
  // HEAD is looked up now because it may have been switched since the action. If it is on the
  // branch, the step leaves it first, as deleting the reference underneath would leave HEAD on an
  // unborn branch; otherwise HEAD stays where it is.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (const auto* head = std::get_if<BranchHead>(&snapshot.head);
      head && head->name == step.branch) {
    VM_TRY(switch_for_undo(path, step.previous_head));
  }
  return run_undo_git(path, delete_ref_arguments(reference, step.commit));
}

Result<void> run_step(const std::filesystem::path&, const IrreversibleStep& step) {
  return std::unexpected(refusal(step.message));
}

Result<void> run_step(const std::filesystem::path& path, const StashSnapshotStep& step) {
  const auto* drop = std::get_if<StashDrop>(&step.stash_change);
  std::optional<std::string> drop_name;
  if (drop) {
    // Checked before anything is restored, so a refusal changes nothing.
    drop_name = VM_TRY(find_stash_entry(path, drop->commit));
    if (drop_name && step.captured_paths)
      VM_TRY(ensure_stash_paths_captured(path, drop->commit, *step.captured_paths));
  }
  // The files come back before the stash is dropped, so a failed restore leaves the stash in the
  // list.
  VM_TRY(restore_working_tree_snapshot(path, step.paths));
  if (drop) {
    if (!drop_name)
      return std::unexpected(refusal("cannot redo because the stash no longer exists"));
    return run_undo_git(path, stash_drop_arguments(*drop_name));
  }
  if (const auto* store = std::get_if<StashStore>(&step.stash_change)) {
    // A stash already in the list counts as done and is not stored a second time.
    if (VM_TRY(find_stash_entry(path, store->commit))) return {};
    return run_undo_git(path, stash_store_arguments(store->message, store->commit));
  }
  return {};
}

}  // namespace

Result<UndoRedoResult> undo_redo_app_action(const std::filesystem::path& path,
                                            UndoDirection direction, UndoJournal& journal) {
  const bool redo = direction == UndoDirection::Redo;
  const std::string key = normalize_repository_key(path);
  // The lock comes before take, so failing to get it leaves the entry in its list.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  std::optional<HeldEntry> held = journal.take(key, direction);
  if (!held)
    return std::unexpected(refusal(redo ? "there is nothing to redo" : "there is nothing to undo"));
  const AppActionStep& step = redo ? held->entry.redo_step : held->entry.undo_step;
  Result<void> outcome = std::visit([&](const auto& kind) { return run_step(path, kind); }, step);
  // Copied out before the entry is moved back below, after which neither held nor step may be
  // read.
  std::string message = redo ? held->entry.redo_label : held->entry.undo_label;
  // Done on failure as well, before the error is returned, or the entry would be lost from both
  // lists.
  journal.put_back(key, direction, std::move(*held), outcome.has_value());
  if (!outcome) return std::unexpected(outcome.error());
  UndoRedoResult result;
  result.repository = VM_TRY(inspect_repository_retrying(path));
  result.message = std::move(message);
  return result;
}

}  // namespace vellumark
