/*
 * Applies, pops, deletes and renames stashes. The operations share one order: open the repository,
 * take its write lock, check that the reference still names the expected commit, run git, and
 * return the list read afresh. Apply, pop and delete also record an undo action once git has
 * succeeded; a rename records none. The order matters because "stash@{n}" is a position that
 * shifts with each store or drop, so what is needed of an entry is read before git moves it.
 * run_stash_apply takes no lock itself; apply_or_pop holds it around the call.
 */
#include "stashes/stash_application.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "errors/visible_names.h"
#include "git_command/verbs/git_clean.h"
#include "git_command/verbs/git_reset.h"
#include "git_command/verbs/git_stash.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/working_tree_snapshot.h"
#include "stashes/stash_git_runs.h"
#include "stashes/stash_guards.h"
#include "stashes/stash_list.h"
#include "stashes/stash_refusal.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

using stashes::refused;

constexpr std::string_view kCleanupFailed =
    "\n\nGit suggested trying without --index, but Vellumark could not clean up the failed "
    "indexed attempt before retrying:\n";
constexpr std::string_view kFallbackFailed =
    "Restoring the stash's staged state failed, so Vellumark retried without --index. The "
    "fallback did not apply cleanly:\n";

// Takes the text by value because it is lowered in place, so that the two phrases are found
// whatever their capitals.
bool suggests_retry_without_index(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("try without --index") != std::string::npos ||
         text.find("conflicts in index") != std::string::npos;
}

// The opened repository the stash commands work in: its path and its working tree.
struct StashTarget {
  std::filesystem::path repository;
  // Empty when the snapshot names no working tree.
  std::optional<std::filesystem::path> root;
};

StashTarget target_of(const RepositorySnapshot& snapshot) {
  StashTarget target{snapshot.path, std::nullopt};
  if (snapshot.worktree_path) target.root = std::filesystem::path(*snapshot.worktree_path);
  return target;
}

// Apply and pop: the stash's paths captured with both sides before git touches them.
Result<std::vector<StashEntry>> apply_or_pop(const std::filesystem::path& path,
                                             const std::string& reference,
                                             const std::string& expected_commit, bool pop) {
  StashTarget target = target_of(VM_TRY(open_for_stash_change(path)));
  // Held until the function returns, so the check, the captures, git's change and the undo record
  // happen under one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  // Another stash may have taken this position since the caller saw the list; a mismatch ends the
  // call before anything has changed.
  VM_TRY(verify_stash_reference(target.repository, reference, expected_commit));
  std::optional<StashEntryReference> consumed;
  // A pop removes the entry, so its commit and message are read while it is still listed. An apply
  // leaves `consumed` empty, as the stash stays.
  if (pop) {
    StashEntry entry =
        VM_TRY(find_expected_stash_entry(target.repository, reference, expected_commit));
    consumed = StashEntryReference{entry.commit, entry.message};
  }
  std::vector<std::string> paths = VM_TRY(list_stash_paths(target.repository, reference));
  std::vector<WorkingTreeSnapshot> before =
      VM_TRY(capture_working_tree_snapshot(target.repository, target.root, paths, true, true));
  // Must be asked before git applies anything, since afterwards the stash's own changes would
  // count. The answer decides whether run_stash_apply may reset the tree.
  bool clean = VM_TRY(working_tree_is_clean(target.repository));
  VM_TRY(run_stash_apply(target.repository, reference, pop, clean));
  // Reached only when the apply succeeded: a failure above returns its error and records no undo
  // action.
  VM_TRY(record_stash_action(target.repository, target.root, (pop ? "Pop " : "Apply ") + reference,
                             std::move(before), consumed));
  return read_stash_list(target.repository);
}

// Git writes no entry when it stores the commit refs/stash already names, so the newest stash
// is taken out first and stored again under the new message; when that store fails, the old
// message is stored back and the store's error is the answer.
Result<std::vector<StashEntry>> rename_newest_stash(const std::filesystem::path& repository,
                                                    const std::string& commit,
                                                    const std::string& message) {
  // Read before the drop, as the old message is needed to store the entry back if the new one
  // cannot be stored.
  StashEntry entry = VM_TRY(find_expected_stash_entry(repository, "stash@{0}", commit));
  VM_TRY(run_logged_stash_git(repository, stash_drop_arguments("stash@{0}")));
  // Kept as a Result instead of returned at once: at this point the stash is out of the list, and
  // a failure must first put it back.
  Result<std::string> stored =
      run_logged_stash_git(repository, stash_store_arguments(message, commit));
  if (!stored) {
    (void)run_logged_stash_git(repository, stash_store_arguments(entry.message, commit));
    return std::unexpected(stored.error());
  }
  return read_stash_list(repository);
}

}  // namespace

Result<void> run_stash_apply(const std::filesystem::path& repository, const std::string& reference,
                             bool pop, bool tree_was_clean) {
  // The first attempt also restores the staged state, and for a pop git itself drops the stash
  // when it succeeds.
  GitOutput attempt =
      VM_TRY(run_recorded_stash_git(repository, stash_apply_arguments(pop, true, reference)));
  if (attempt.succeeded()) return {};  // a pop's stash is gone already
  std::string attempt_text = combine_git_output(attempt);
  // Both conditions guard the hard reset below. In a tree that had changes it would discard the
  // user's work, so the first failure is returned as it is.
  if (!tree_was_clean || !suggests_retry_without_index(attempt_text))
    return std::unexpected(git_failure(attempt, attempt_text));

  // The tree was clean, so the reset and the clean take only what the attempt left behind.
  Result<std::string> cleaned = run_logged_stash_git(repository, reset_arguments("--hard", "HEAD"));
  // A hard reset leaves untracked files in place, and those the attempt wrote could block the
  // retry. The clean runs only after the reset succeeded.
  if (cleaned) cleaned = run_logged_stash_git(repository, clean_untracked_arguments());
  if (!cleaned) {
    return std::unexpected(
        refused(attempt_text + std::string(kCleanupFailed) + cleaned.error().text()));
  }

  // Run as an apply even for a pop, so that a retry that does not apply cleanly leaves the stash
  // in the list.
  GitOutput plain =
      VM_TRY(run_recorded_stash_git(repository, stash_apply_arguments(false, false, reference)));
  if (!plain.succeeded())
    return std::unexpected(refused(std::string(kFallbackFailed) + combine_git_output(plain)));
  // The apply did not move the list, so `reference` still names the same stash.
  if (pop) VM_TRY(run_logged_stash_git(repository, stash_drop_arguments(reference)));
  return {};
}

Result<std::vector<StashEntry>> apply_stash_work(const std::filesystem::path& path,
                                                 const std::string& reference,
                                                 const std::string& expected_commit) {
  return apply_or_pop(path, reference, expected_commit, false);
}

Result<std::vector<StashEntry>> pop_stash_work(const std::filesystem::path& path,
                                               const std::string& reference,
                                               const std::string& expected_commit) {
  return apply_or_pop(path, reference, expected_commit, true);
}

Result<std::vector<StashEntry>> delete_stash_work(const std::filesystem::path& path,
                                                  const std::string& reference,
                                                  const std::string& expected_commit) {
  StashTarget target = target_of(VM_TRY(open_for_stash_change(path)));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  // Both the check of the reference and the read of what undo needs, since after the drop the
  // entry is no longer listed.
  StashEntry entry =
      VM_TRY(find_expected_stash_entry(target.repository, reference, expected_commit));
  VM_TRY(run_logged_stash_git(target.repository, stash_drop_arguments(reference)));
  // No file snapshots are passed, because dropping a stash leaves the working tree as it is.
  VM_TRY(record_stash_action(target.repository, target.root, "Delete " + reference, {},
                             StashEntryReference{entry.commit, entry.message}));
  return read_stash_list(target.repository);
}

Result<std::vector<StashEntry>> rename_stash_work(const std::filesystem::path& path,
                                                  const std::string& reference,
                                                  const std::string& expected_commit,
                                                  const std::string& message) {
  StashTarget target = target_of(VM_TRY(open_for_stash_change(path)));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(target.repository));
  VM_TRY(verify_stash_reference(target.repository, reference, expected_commit));
  // The message is trimmed and checked before the first git change, so a refused one leaves the
  // stash list untouched.
  std::string trimmed(trim_unicode_space(message));
  if (trimmed.empty()) return std::unexpected(refused("stash message cannot be empty"));
  VM_TRY(require_visible_name(trimmed, "the stash message"));
  std::uint64_t index = VM_TRY(parse_stash_index(reference));
  // The newest stash needs its own way: storing its commit again would add no entry, and the drop
  // of "stash@{1}" below would then remove a different stash.
  if (index == 0) return rename_newest_stash(target.repository, expected_commit, trimmed);
  // Stored before the old entry is dropped, so the commit stays listed throughout. The renamed
  // stash becomes the newest.
  VM_TRY(run_logged_stash_git(target.repository, stash_store_arguments(trimmed, expected_commit)));
  // The store pushed every older entry down by one: renaming "stash@{2}" puts the new entry at 0
  // and leaves the old one at "stash@{3}".
  const std::string old_entry = "stash@{" + std::to_string(index + 1) + "}";
  Result<std::string> dropped =
      run_logged_stash_git(target.repository, stash_drop_arguments(old_entry));
  if (!dropped) {
    // Take the new entry out again; its outcome is only logged, the first failure is the answer.
    (void)run_logged_stash_git(target.repository, stash_drop_arguments("stash@{0}"));
    return std::unexpected(dropped.error());
  }
  return read_stash_list(target.repository);
}

}  // namespace vellumark
