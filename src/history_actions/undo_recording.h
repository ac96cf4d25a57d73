#pragma once

// The recording operations the actions of the working tree, stashes, branches and tags, the
// commit actions, history rewriting and remotes call once their git work has succeeded. Each
// appends one entry to the repository's undo list (emptying its redo list) unless the table of
// each says nothing changed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/snapshot_types.h"
#include "history_actions/undo_journal.h"
#include "history_actions/undo_steps.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The reference that moves when HEAD moves: "refs/heads/<name>" on a branch (born or not),
// "HEAD" when detached.
std::string head_ref_name(const RepositorySnapshot& snapshot);

// Appends the entry: the one door into the journal.
void record_app_action(const std::filesystem::path& repository, AppActionEntry entry);

// A reference moved from `before` to `after`; nothing when they are the same text. Callers
// that moved the checked-out HEAD pass head_ref_name of the snapshot before and `checked_out`.
void record_ref_move_action(const std::filesystem::path& repository, const std::string& reference,
                            const std::string& before, const std::string& after, bool checked_out,
                            const std::string& label);
void record_commit_reorder_action(const std::filesystem::path& repository,
                                  const std::string& reference, const std::string& before,
                                  const std::string& after, bool checked_out,
                                  const std::string& label);
void record_interactive_rebase_action(const std::filesystem::path& repository,
                                      const std::string& reference, const std::string& before,
                                      const std::string& after, bool checked_out,
                                      const std::string& label);
// Moves given as expected = before, target = after; those that moved nothing are left out,
// and nothing is recorded when none is left.
void record_rebase_and_merge_action(const std::filesystem::path& repository,
                                    std::vector<RefMove> moves,
                                    const std::optional<std::string>& checked_out_ref,
                                    const std::string& label);
void record_ref_creation_action(const std::filesystem::path& repository,
                                const std::string& reference, const std::string& commit,
                                const std::string& label);
void record_ref_deletion_action(const std::filesystem::path& repository,
                                const std::string& reference, const std::string& commit,
                                const std::string& label);
// A branch deleted at `commit`; undo puts the branch back with the configuration it had.
void record_branch_deletion_action(const std::filesystem::path& repository,
                                   const std::string& branch, const std::string& commit,
                                   std::optional<BranchConfig> config);
// A branch created at `commit` and checked out from where `before` saw HEAD.
void record_branch_creation_action(const std::filesystem::path& repository,
                                   const std::string& branch, const std::string& commit,
                                   const RepositorySnapshot& before);

// The capture taken before the action against the paths now; nothing recorded when nothing
// captured changed. The error of reading the paths again, with nothing recorded.
Result<void> record_working_tree_action(const std::filesystem::path& repository,
                                        const std::optional<std::filesystem::path>& root,
                                        const std::string& label,
                                        std::vector<WorkingTreeSnapshot> before);

struct StashEntryReference {
  std::string commit;
  std::string message;
};
// A stash applied (no entry) or popped or deleted (the removed entry); nothing recorded when no
// entry was removed and no captured path changed.
Result<void> record_stash_action(const std::filesystem::path& repository,
                                 const std::optional<std::filesystem::path>& root,
                                 const std::string& label, std::vector<WorkingTreeSnapshot> before,
                                 const std::optional<StashEntryReference>& removed);
// The stash of unstaged changes: always recorded.
Result<void> record_unstaged_stash_action(const std::filesystem::path& repository,
                                          const std::optional<std::filesystem::path>& root,
                                          const std::string& label,
                                          std::vector<WorkingTreeSnapshot> before,
                                          const StashEntryReference& created);

// Entries that can never be undone; the message is both labels.
void record_irreversible_action(const std::filesystem::path& repository,
                                const std::string& message);
void record_blocked_merge_action(const std::filesystem::path& repository,
                                 const std::string& message);
// An action that changed HEAD, the index or tracked files and keeps no undo of its own: while
// it is the newest entry nothing older can be undone, or undoing a staging step after a commit
// would stage the commit's reversal. The message reads "Cannot undo {action}: it {effect}.".
void record_unrecorded_change(const std::filesystem::path& repository, std::string_view action,
                              std::string_view effect);

}  // namespace vellumark
