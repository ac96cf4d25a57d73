/*
 * Turns finished actions into journal entries. A recorder describes the step that undoes its
 * action, labelled derives the redo step as its inverse and adds the texts, and record_app_action
 * hands the result to the process-wide journal. Recorders of file changes compare the capture
 * taken before the action with the paths as they are now, so they must run after the action and
 * before anything else changes those paths. Actions without an undo go in as entries whose steps
 * hold just a message.
 */
#include "history_actions/undo_recording.h"

#include <algorithm>

#include <fmt/format.h>

#include "history_actions/working_tree_snapshot.h"

namespace vellumark {
namespace {

AppActionEntry labelled(const std::string& label, AppActionStep undo_step) {
  // The redo step is derived first because undo_step is moved into the entry afterwards. The label
  // "Delete branch topic" gives "Undid Delete branch topic." and "Redid Delete branch topic.".
  AppActionStep redo_step = inverse_step(undo_step);
  return AppActionEntry{label, "Undid " + label + ".", "Redid " + label + ".", std::move(undo_step),
                        std::move(redo_step)};
}

std::vector<std::string> captured_paths(const std::vector<WorkingTreeSnapshot>& snapshots) {
  std::vector<std::string> paths;
  paths.reserve(snapshots.size());
  for (const WorkingTreeSnapshot& snapshot : snapshots) paths.push_back(snapshot.path);
  return paths;
}

// Running such a step is refused with the message, and the refused entry goes back on top of the
// undo list, so it also holds back the older entries below it.
void record_irreversible(const std::filesystem::path& repository, const std::string& message) {
  record_app_action(repository, AppActionEntry{message, message, message, IrreversibleStep{message},
                                               IrreversibleStep{message}});
}

}  // namespace

// ensure_hard_reset_allowed compares this text with the reference of a step, so a step for the
// checked-out HEAD must be recorded with the same spelling.
std::string head_ref_name(const RepositorySnapshot& snapshot) {
  return std::visit(Overloaded{
                        [](const BranchHead& head) { return "refs/heads/" + head.name; },
                        [](const UnbornHead& head) { return "refs/heads/" + head.name; },
                        [](const DetachedHead&) { return std::string("HEAD"); },
                    },
                    snapshot.head);
}

void record_app_action(const std::filesystem::path& repository, AppActionEntry entry) {
  UndoJournal::process().record(repository, std::move(entry));
}

void record_ref_move_action(const std::filesystem::path& repository, const std::string& reference,
                            const std::string& before, const std::string& after, bool checked_out,
                            const std::string& label) {
  if (before == after) return;
  // The values go in swapped, since the step describes the way back: for a branch moved from A to
  // B, undo expects B and returns to A.
  record_app_action(repository,
                    labelled(label, MoveRefStep{reference, after, before, checked_out}));
}

void record_commit_reorder_action(const std::filesystem::path& repository,
                                  const std::string& reference, const std::string& before,
                                  const std::string& after, bool checked_out,
                                  const std::string& label) {
  record_ref_move_action(repository, reference, before, after, checked_out, label);
}

void record_interactive_rebase_action(const std::filesystem::path& repository,
                                      const std::string& reference, const std::string& before,
                                      const std::string& after, bool checked_out,
                                      const std::string& label) {
  record_ref_move_action(repository, reference, before, after, checked_out, label);
}

void record_rebase_and_merge_action(const std::filesystem::path& repository,
                                    std::vector<RefMove> moves,
                                    const std::optional<std::string>& checked_out_ref,
                                    const std::string& label) {
  std::erase_if(moves, [](const RefMove& move) { return move.expected == move.target; });
  if (moves.empty()) return;
  // The redo step makes the moves as given; the undo step is its inverse.
  AppActionStep redo = MoveRefsStep{std::move(moves), checked_out_ref};
  // labelled wants the undo step and inverts it again for redo, so the moves are inverted once
  // here and end up as given.
  record_app_action(repository, labelled(label, inverse_step(redo)));
}

void record_ref_creation_action(const std::filesystem::path& repository,
                                const std::string& reference, const std::string& commit,
                                const std::string& label) {
  // The commit lets undo refuse when the reference has moved since. Without a configuration the
  // step leaves branch settings alone.
  record_app_action(repository, labelled(label, DeleteRefStep{reference, commit, std::nullopt}));
}

void record_ref_deletion_action(const std::filesystem::path& repository,
                                const std::string& reference, const std::string& commit,
                                const std::string& label) {
  record_app_action(repository, labelled(label, CreateRefStep{reference, commit, std::nullopt}));
}

void record_branch_deletion_action(const std::filesystem::path& repository,
                                   const std::string& branch, const std::string& commit,
                                   std::optional<BranchConfig> config) {
  record_app_action(repository,
                    labelled("Delete branch " + branch,
                             CreateRefStep{"refs/heads/" + branch, commit, std::move(config)}));
}

void record_branch_creation_action(const std::filesystem::path& repository,
                                   const std::string& branch, const std::string& commit,
                                   const RepositorySnapshot& before) {
  // Where undo must switch back to. A branch is kept by name, so undo returns to wherever it
  // points by then; a detached HEAD has no name and is kept by commit.
  PreviousHead previous = std::visit(
      Overloaded{
          [](const BranchHead& head) -> PreviousHead { return PreviousBranch{head.name}; },
          [](const UnbornHead& head) -> PreviousHead { return PreviousBranch{head.name}; },
          [](const DetachedHead& head) -> PreviousHead { return PreviousDetached{head.commit}; },
      },
      before.head);
  // The true marks the deleting direction: undo leaves the branch if HEAD is still on it and then
  // deletes it, while redo creates it again and switches to it.
  record_app_action(repository,
                    labelled("Create branch " + branch,
                             BranchCreationStep{std::move(previous), branch, commit, true}));
}

Result<void> record_working_tree_action(const std::filesystem::path& repository,
                                        const std::optional<std::filesystem::path>& root,
                                        const std::string& label,
                                        std::vector<WorkingTreeSnapshot> before) {
  auto changes = VM_TRY(build_snapshot_action_entry(repository, root, std::move(before)));
  if (changes.empty()) return {};
  record_app_action(repository, labelled(label, RestoreSnapshotStep{std::move(changes)}));
  return {};
}

Result<void> record_stash_action(const std::filesystem::path& repository,
                                 const std::optional<std::filesystem::path>& root,
                                 const std::string& label, std::vector<WorkingTreeSnapshot> before,
                                 const std::optional<StashEntryReference>& removed) {
  std::optional<std::vector<std::string>> captured;
  // Read before the move below empties the snapshots. Without a capture it stays unset, which
  // skips the later check of the stash's paths; an empty list would instead refuse a stash that
  // holds any path.
  if (!before.empty()) captured = captured_paths(before);
  auto changes = VM_TRY(build_snapshot_action_entry(repository, root, std::move(before)));
  if (!removed && changes.empty()) return {};
  StashChange change = NoStashChange{};
  // Undo lists the stash again from its commit and message, so the stash's own contents are not
  // copied into the entry.
  if (removed) change = StashStore{removed->commit, removed->message};
  record_app_action(repository, labelled(label, StashSnapshotStep{change, std::move(changes),
                                                                  std::move(captured)}));
  return {};
}

Result<void> record_unstaged_stash_action(const std::filesystem::path& repository,
                                          const std::optional<std::filesystem::path>& root,
                                          const std::string& label,
                                          std::vector<WorkingTreeSnapshot> before,
                                          const StashEntryReference& created) {
  // The names are kept whole, not cut down to the changed paths, because undo drops the created
  // stash and must first know that each path it holds was captured.
  std::vector<std::string> captured = captured_paths(before);
  auto changes = VM_TRY(build_snapshot_action_entry(repository, root, std::move(before)));
  record_app_action(repository,
                    labelled(label, StashSnapshotStep{StashDrop{created.commit, created.message},
                                                      std::move(changes), std::move(captured)}));
  return {};
}

void record_irreversible_action(const std::filesystem::path& repository,
                                const std::string& message) {
  record_irreversible(repository, message);
}

void record_blocked_merge_action(const std::filesystem::path& repository,
                                 const std::string& message) {
  record_irreversible(repository, message);
}

void record_unrecorded_change(const std::filesystem::path& repository, std::string_view action,
                              std::string_view effect) {
  record_irreversible(repository, fmt::format("Cannot undo {}: it {}.", action, effect));
}

}  // namespace vellumark
