/*
 * Applies one hunk of a changed file to the index or the working tree. Under the write lock it
 * takes a fresh diff of the file, compares the hunk with the expected fingerprint if one is given,
 * cuts it out as a patch and hands that to git apply. Staging and unstaging are bracketed by a
 * snapshot and a record of the action; discarding is not.
 */
#include "working_tree/patch/hunk_action.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_apply.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "text/utf8.h"
#include "working_tree/patch/hunk_patch.h"
#include "working_tree/patch/patch_action_context.h"
#include "working_tree/patch/patch_refusal.h"
#include "working_tree/patch/working_tree_file_patch.h"

namespace vellumark {
namespace {

using contract::WorkingTreeHunkAction;

using working_tree_patch::refused;

// The patch comes from the side the hunk belongs to, so staging applies the unstaged diff forwards
// to the index, unstaging takes the staged diff back out of the index, and discarding takes the
// unstaged diff back out of the working tree.
Result<ApplyTarget> apply_target(WorkingTreeHunkAction action, bool staged) {
  switch (action) {
    case WorkingTreeHunkAction::Stage:
      if (staged) return std::unexpected(refused("a staged hunk cannot be staged again"));
      return ApplyTarget{.cached = true, .reverse = false};
    case WorkingTreeHunkAction::Unstage:
      if (!staged) return std::unexpected(refused("an unstaged hunk cannot be unstaged"));
      return ApplyTarget{.cached = true, .reverse = true};
    case WorkingTreeHunkAction::Discard:
      if (staged) {
        return std::unexpected(refused("staged changes must be unstaged before discarding"));
      }
      return ApplyTarget{.cached = false, .reverse = true};
  }
  return std::unexpected(refused("unsupported hunk action"));
}

}  // namespace

Result<void> apply_working_tree_hunk_work(const CallContext& call,
                                          const contract::ApplyWorkingTreeHunkArguments& args) {
  PatchActionTarget target = VM_TRY(read_patch_action_target(call, args.file_path));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  if (!target.entry) return std::unexpected(refused("selected file is no longer changed"));
  const WorkingTreeStatusEntry& entry = *target.entry;
  if (entry.conflicted || entry.untracked) {
    return std::unexpected(refused("the selected hunk cannot be changed from this file state"));
  }
  GitOutput diff = VM_TRY(run_working_tree_diff(target.repository, target.root, entry, args.staged,
                                                PatchWhitespace::Show, std::nullopt, true));
  if (args.expected_fingerprint) {
    // The lossy text serves the fingerprint only. The patch is cut from the raw bytes of the same
    // diff, so content that is not UTF-8 is not altered by the decoding.
    std::vector<PatchLine> lines = parse_diff_lines(text::to_utf8_lossy(diff.stdout_bytes));
    std::string fingerprint = VM_TRY(hunk_fingerprint(lines, args.hunk_index));
    if (fingerprint != *args.expected_fingerprint) {
      return std::unexpected(AppError::stale("selected hunk changed since it was reviewed"));
    }
  }
  std::string patch = VM_TRY(extract_single_hunk_patch(diff.stdout_bytes, args.hunk_index));
  bool journaled = args.action != WorkingTreeHunkAction::Discard;
  std::vector<WorkingTreeSnapshot> before;
  if (journaled) {
    // Taken before git apply runs, since afterwards the earlier state can no longer be read.
    before = VM_TRY(capture_working_tree_snapshot(target.repository, target.root,
                                                  entry_snapshot_paths(entry), false, true));
  }
  ApplyTarget apply = VM_TRY(apply_target(args.action, args.staged));
  GitRun run = apply_patch_run(target.repository, patch, apply);
  run.logging = GitLogging::Output;
  GitOutput applied = VM_TRY(run_git(run));
  // A failed apply returns here, so no action is recorded for it.
  if (!applied.succeeded()) return std::unexpected(git_failure(applied));
  if (!journaled) return {};
  return record_working_tree_action(target.repository, target.root, "Apply working-tree hunk",
                                    std::move(before));
}

}  // namespace vellumark
