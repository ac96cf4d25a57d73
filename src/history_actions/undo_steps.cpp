/*
 * Builds the opposite of an undo or redo step and estimates how much memory a step takes. Both
 * work by visiting the step variant, with one lambda for each alternative that needs its own
 * treatment. Nothing here runs git or touches a file: an inverse is a new value made from the
 * fields of the step alone, so a step has to carry whatever its opposite needs, such as the commit
 * of a reference that is to be deleted.
 */
#include "history_actions/undo_steps.h"

namespace vellumark {
namespace {

// Storing and dropping carry the same two fields, so the swap loses nothing and applying it twice
// gives the first change back.
StashChange inverse_stash_change(const StashChange& change) {
  return std::visit(Overloaded{
                        [](const StashStore& store) -> StashChange {
                          return StashDrop{store.commit, store.message};
                        },
                        [](const StashDrop& drop) -> StashChange {
                          return StashStore{drop.commit, drop.message};
                        },
                        [](const NoStashChange&) -> StashChange { return NoStashChange{}; },
                    },
                    change);
}

}  // namespace

AppActionStep inverse_step(const AppActionStep& step) {
  return std::visit(Overloaded{
                        [](const RestoreSnapshotStep& s) -> AppActionStep {
                          return RestoreSnapshotStep{inverse_changes(s.paths)};
                        },
                        [](const CreateRefStep& s) -> AppActionStep {
                          // The configuration travels with the deletion although the branch is
                          // going away: the inverse of that deletion needs it to write the values
                          // back.
                          return DeleteRefStep{s.reference, s.commit, s.config};
                        },
                        [](const DeleteRefStep& s) -> AppActionStep {
                          return CreateRefStep{s.reference, s.commit, s.config};
                        },
                        [](const MoveRefStep& s) -> AppActionStep {
                          // The two ends swap places: a move of a branch from A to B becomes one
                          // that expects B and goes to A. Whether it is checked out stays as it
                          // was.
                          return MoveRefStep{s.reference, s.target, s.expected, s.checked_out};
                        },
                        [](const MoveRefsStep& s) -> AppActionStep {
                          MoveRefsStep inverse{{}, s.checked_out_ref};
                          // Each move is turned round on its own, and the list keeps its order.
                          for (const RefMove& move : s.moves) {
                            inverse.moves.push_back({move.reference, move.target, move.expected});
                          }
                          return inverse;
                        },
                        [](const BranchCreationStep& s) -> AppActionStep {
                          BranchCreationStep inverse = s;
                          inverse.deleting = !s.deleting;
                          return inverse;
                        },
                        [](const IrreversibleStep& s) -> AppActionStep { return s; },
                        [](const StashSnapshotStep& s) -> AppActionStep {
                          // The captured paths pass through unchanged, since they describe the
                          // action and not a direction.
                          return StashSnapshotStep{inverse_stash_change(s.stash_change),
                                                   inverse_changes(s.paths), s.captured_paths};
                        },
                    },
                    step);
}

// The figure is an estimate. Steps without a lambda of their own count a flat 64, and a step of
// three reference moves counts 64 * (3 + 1) = 256.
std::size_t step_bytes(const AppActionStep& step) {
  return std::visit(Overloaded{
                        [](const RestoreSnapshotStep& s) { return snapshot_bytes(s.paths); },
                        [](const StashSnapshotStep& s) {
                          std::size_t bytes = snapshot_bytes(s.paths) + 64;
                          // Without a captured list there is nothing to add to the snapshots and
                          // the flat 64.
                          if (!s.captured_paths) return bytes;
                          for (const std::string& path : *s.captured_paths)
                            bytes += path.size() + sizeof(std::string);
                          return bytes;
                        },
                        [](const MoveRefsStep& s) { return 64 * (s.moves.size() + 1); },
                        [](const auto&) -> std::size_t { return 64; },
                    },
                    step);
}

}  // namespace vellumark
