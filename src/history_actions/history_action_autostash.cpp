/*
 * Moves local changes out of the way of a history action and puts them back afterwards, with the
 * recovery file as the link between the two calls. Saving pushes a stash, writes its commit, the
 * checked-out ref and the action to the file, then checks that the working tree is empty of
 * changes. Restoring reads that file, compares the checkout, applies the stash by its commit id
 * and checks the staged tree where it can. The stash entry is dropped last, so each earlier
 * failure leaves it in place.
 */
#include "history_actions/history_action_autostash.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_write_tree.h"
#include "history_actions/history_action_git.h"
#include "history_actions/previews.h"
#include "history_actions/rewrite_bookkeeping.h"
#include "history_actions/rewrite_state_files.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"
#include "text/unicode_space.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

constexpr std::string_view kAutostashFile = "vellumark/squash-stash.json";

// The first line git printed, without its line end.
std::string printed_id(std::string_view output) {
  return std::string(trim_unicode_space(output.substr(0, output.find('\n'))));
}

// The newest stash's commit; none when there is no stash.
Result<std::optional<std::string>> stash_top(const std::filesystem::path& repository) {
  return resolve_revision(repository, "refs/stash");
}

Result<void> remove_recovery_file(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file, error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  return {};
}

Result<void> write_recovery_file(const std::filesystem::path& file, const std::string& bytes) {
  // The lock is held until the function returns, so it covers the whole write.
  auto lock = StateFileLock::acquire(file);
  if (!lock) return std::unexpected(AppError::git_failed(lock.error()));
  auto written = write_file_atomically(*lock, sibling_temp_path(file), bytes);
  if (!written) return std::unexpected(AppError::git_failed(written.error()));
  return {};
}

}  // namespace

Result<std::filesystem::path> squash_stash_file_path(const std::filesystem::path& repository) {
  return git_state_file_path(repository, kAutostashFile);
}

Result<void> save_history_action_autostash(const RepositorySnapshot& snapshot,
                                           const std::string& action) {
  const std::filesystem::path& repository = snapshot.path;
  const std::filesystem::path file = VM_TRY(squash_stash_file_path(repository));
  // A file whose information cannot be read counts as none.
  std::error_code unreadable;
  // The link itself is looked at, not its target, so a dangling symbolic link also counts as a
  // pending file.
  std::filesystem::file_status found = std::filesystem::symlink_status(file, unreadable);
  if (!unreadable && std::filesystem::exists(found)) {
    return std::unexpected(
        refusal("local changes from a previous history action still need to be restored before "
                "starting another history action"));
  }
  if (VM_TRY(list_dirty_paths(repository)).empty()) return {};
  std::error_code created;
  std::filesystem::create_directories(file.parent_path(), created);
  if (created) return std::unexpected(AppError::git_failed(created.message()));
  // Noted before the push, because git also reports success when it found nothing to stash. The
  // newest stash is then still the old one, and taking it for ours would later apply and drop a
  // stash of the user's.
  std::optional<std::string> previous = VM_TRY(stash_top(repository));
  VM_TRY(branch_actions::run_logged_git_text(
      repository,
      stash_push_arguments(StashPushKind::Everything, "Vellumark auto-stash before " + action)));
  const std::string commit = VM_TRY(read_revision_id(repository, "refs/stash"));
  if (previous && *previous == commit) {
    return std::unexpected(AppError::git_failed(
        fmt::format("could not identify the {} auto-stash; {} was not performed", action, action)));
  }
  auto bytes = write_squash_stash({commit, head_ref_name(snapshot), action});
  if (!bytes) return std::unexpected(AppError::git_failed(bytes.error()));
  // The file can be written only now, since it holds the new stash's id. If the write fails, no
  // later restore can find the stash, so the message has to name it.
  if (auto written = write_recovery_file(file, *bytes); !written) {
    return std::unexpected(AppError::git_failed(fmt::format(
        "could not save history-action recovery state; local changes remain in auto-stash {}: {}",
        commit, written.error().payload())));
  }
  // A successful push can still leave changes behind, so the tree is listed again. The recovery
  // file is kept on this failure, and the next save is refused until a restore has dealt with it.
  if (!VM_TRY(list_dirty_paths(repository)).empty()) {
    return std::unexpected(AppError::git_failed(fmt::format(
        "some local changes could not be stashed; {} was not performed and auto-stash {} was "
        "retained",
        action, commit)));
  }
  return {};
}

Result<void> restore_history_action_autostash(const std::filesystem::path& repository) {
  const std::filesystem::path file = VM_TRY(squash_stash_file_path(repository));
  auto text = read_state_file(file);
  if (!text) return std::unexpected(AppError::git_failed(text.error()));
  // No file means nothing is pending, which is a success, so the restore can be called without
  // asking first.
  if (!*text) return {};
  auto stash = read_squash_stash(**text);
  if (!stash) {
    return std::unexpected(AppError::git_failed(
        fmt::format("invalid history-action auto-stash recovery state: {}", stash.error())));
  }
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  // The file stays, so a call after the operation has ended can still restore the changes.
  if (snapshot.repository_state != RepositoryState::Clean) return {};
  const std::filesystem::path& root = snapshot.path;
  // Applying on another checkout or over new changes would mix unrelated work. The file goes, so
  // it no longer blocks the next action, and from then on the message is what leads the user to
  // the stash.
  if (head_ref_name(snapshot) != stash->checkout || !VM_TRY(list_dirty_paths(root)).empty()) {
    VM_TRY(remove_recovery_file(file));
    return std::unexpected(AppError::git_failed(
        fmt::format("local changes remain in auto-stash {}; restore it on the original checkout "
                    "after finishing the current changes",
                    stash->commit)));
  }
  // Removed before the apply, so a restore that fails half-way is not tried again over its own
  // partial result. The stash commit still holds everything.
  VM_TRY(remove_recovery_file(file));
  if (auto applied = branch_actions::run_logged_git_text(
          root, stash_apply_arguments(false, true, stash->commit));
      !applied) {
    return std::unexpected(AppError::git_failed_like(
        applied.error(),
        fmt::format("could not restore local changes with their staged state; auto-stash {} was "
                    "retained for manual recovery: {}",
                    stash->commit, applied.error().text())));
  }
  // A stash commit's first parent is the HEAD it was made on and its second parent records the
  // index, so "^1^{tree}" is the old HEAD tree and "^2^{tree}" the staged tree.
  const std::string base_tree = VM_TRY(read_revision_id(root, stash->commit + "^1^{tree}"));
  const std::string head_tree = VM_TRY(read_revision_id(root, "HEAD^{tree}"));
  const std::string index_tree = VM_TRY(read_revision_id(root, stash->commit + "^2^{tree}"));
  // The restored index can be expected to equal the saved one only over the same HEAD tree. A
  // squash that keeps the content gets the check; a rebase that brings in new files changes the
  // tree and skips it.
  if (base_tree == head_tree) {
    std::string written = VM_TRY(branch_actions::run_logged_git_text(root, write_tree_arguments()));
    if (printed_id(written) != index_tree) {
      return std::unexpected(AppError::git_failed(
          fmt::format("the restored staged state did not match the saved index; auto-stash {} was "
                      "retained for manual recovery",
                      stash->commit)));
    }
  }
  // Dropping goes by position, not by commit id. If another stash was pushed meanwhile,
  // "stash@{0}" is that one, so ours is left in the list.
  if (std::optional<std::string> top = VM_TRY(stash_top(root)); top && *top == stash->commit) {
    VM_TRY(branch_actions::run_logged_git_text(root, stash_drop_arguments("stash@{0}")));
  }
  record_git_capability(stash->action == "rebase" ? "git_rebase_autostash" : "git_squash_autostash",
                        "supported",
                        "Restored the exact history-action auto-stash with --index and validated "
                        "its staged tree when the HEAD tree was unchanged.");
  return {};
}

}  // namespace vellumark
