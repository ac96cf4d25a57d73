/*
 * Answers questions about the state file of an interactive rebase and cleans it up. The queries
 * share one reader that turns any failure into nothing, so a missing and a damaged file look
 * alike. Dropping a message rewrites the file under its lock, while clearing deletes the safety
 * ref and then the file.
 */
#include "history_actions/rewrite_bookkeeping.h"

#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/rebase_safety_ref.h"
#include "history_actions/rewrite_state_files.h"
#include "repository/inspect_repository.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"

namespace vellumark {
namespace {

// The state file read; none when it is missing or not the state's form.
std::optional<InteractiveRebaseState> read_reword_state(const std::filesystem::path& repository) {
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return std::nullopt;
  auto text = read_state_file(*path);
  if (!text || !*text) return std::nullopt;
  auto state = read_interactive_rebase_state_text(**text);
  if (!state) return std::nullopt;
  return std::move(*state);
}

}  // namespace

std::optional<InteractiveRebaseRefs> read_interactive_rebase_state(
    const std::filesystem::path& repository) {
  Result<RepositorySnapshot> snapshot = inspect_repository_retrying(repository);
  // A state file left behind after its rebase ended is not reported.
  if (!snapshot || snapshot->repository_state != RepositoryState::Rebase) return std::nullopt;
  std::optional<InteractiveRebaseState> state = read_reword_state(repository);
  if (!state) return std::nullopt;
  return InteractiveRebaseRefs{state->safety_ref, state->original_head};
}

bool holds_interactive_rebase_state(const std::filesystem::path& repository) {
  std::optional<InteractiveRebaseState> state = read_reword_state(repository);
  // The prefix is tested before git is asked, so a file naming some other existing ref, such as a
  // branch, does not count.
  if (!state || !state->safety_ref.starts_with(kRebaseSafetyRefPrefix)) return false;
  Result<std::optional<std::string>> ref = resolve_revision(repository, state->safety_ref);
  return ref && ref->has_value();
}

bool has_pending_reword_message(const std::filesystem::path& repository) {
  std::optional<InteractiveRebaseState> state = read_reword_state(repository);
  return state && !state->reword_messages.empty();
}

void discard_skipped_reword(const std::filesystem::path& repository) {
  if (!has_pending_reword_message(repository)) return;
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return;
  auto lock = StateFileLock::acquire(*path);
  if (!lock) return;
  // Read again under the lock, since the file may have changed after the check above and the write
  // below replaces it whole.
  std::optional<InteractiveRebaseState> state = read_reword_state(repository);
  if (!state || state->reword_messages.empty()) return;
  Result<std::optional<std::string>> skipped = resolve_revision(repository, "REBASE_HEAD");
  // Only the front message can be dropped. With messages for A and then B, a skip at A leaves B,
  // and a skip at another commit leaves both. REBASE_HEAD must still name the skipped commit, so
  // this has to run before the skip itself.
  if (!skipped || !*skipped || state->reword_messages.front().commit != **skipped) return;
  state->reword_messages.erase(state->reword_messages.begin());
  auto bytes = write_interactive_rebase_state(*state);
  if (!bytes) return;
  (void)write_file_atomically(*lock, sibling_temp_path(*path), *bytes);
}

void remove_interactive_rebase_state_file(const std::filesystem::path& repository) {
  Result<std::filesystem::path> path = rebase_reword_file_path(repository);
  if (!path) return;
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
}

void clear_interactive_rebase_state(const std::filesystem::path& repository) {
  // The file holds the ref's name and expected id, so the ref goes first; an unreadable file is
  // still removed.
  if (std::optional<InteractiveRebaseState> state = read_reword_state(repository)) {
    (void)delete_rebase_safety_ref(repository, state->safety_ref, state->original_head);
  }
  remove_interactive_rebase_state_file(repository);
}

}  // namespace vellumark
