#include "history_actions/scripted_rebase.h"

#include <algorithm>

#include "git_command/verbs/git_rebase.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/git_state_file_path.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/rebase_editor_command.h"
#include "history_actions/rebase_lists_file.h"
#include "history_actions/rebase_safety_ref.h"
#include "history_actions/rewrite_state_files.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "state_files/atomic_file.h"

namespace vellumark {
namespace {

using contract::InteractiveRebaseTodoAction;

std::vector<InteractiveRebaseReword> reword_list(const RebaseTodoScript& script) {
  std::vector<InteractiveRebaseReword> rewords;
  for (const auto& item : script.todo) {
    if (item.action == InteractiveRebaseTodoAction::Reword) {
      rewords.push_back({item.commit, item.message.value_or("")});
    }
  }
  return rewords;
}

// What a run with a todo wrote before git started: the state file, where git keeps it, and the
// safety ref; whether that ref was there before (a recomposition session's).
struct WrittenRebaseState {
  std::filesystem::path file;
  CommitReorderSession session;
  bool earlier_ref = false;
};

// The caller has checked the snapshot (history actions allowed, HEAD at the expected commit)
// under the repository's write lock: the safety ref is taken at that HEAD without a second
// inspection.
Result<WrittenRebaseState> write_rebase_state(const RepositorySnapshot& repository,
                                              const ScriptedRebase& rebase) {
  const auto* branch = std::get_if<BranchHead>(&repository.head);
  if (branch == nullptr) {
    return std::unexpected(refusal("interactive rebase requires a checked out branch"));
  }
  WrittenRebaseState written;
  written.file = VM_TRY(rebase_reword_file_path(repository.path));
  std::error_code error;
  std::filesystem::create_directories(written.file.parent_path(), error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  const std::string safety_ref = std::string(kRebaseSafetyRefPrefix) + branch->name;
  std::optional<std::string> existing = VM_TRY(resolve_revision(repository.path, safety_ref));
  written.earlier_ref = existing.has_value();
  written.session =
      VM_TRY(save_rebase_safety_ref(repository.path, branch->name, rebase.expected_head, existing));
  const CommitReorderSession& session = written.session;
  InteractiveRebaseState state{session.start_tip, session.safety_ref, reword_list(rebase.script)};
  auto stored = [&]() -> std::expected<void, std::string> {
    std::string bytes = VM_TRY(write_interactive_rebase_state(state));
    auto lock = VM_TRY(StateFileLock::acquire(written.file));
    return write_file_atomically(lock, sibling_temp_path(written.file), bytes);
  }();
  if (!stored) {
    (void)delete_rebase_safety_ref(repository.path, session.safety_ref, session.start_tip);
    return std::unexpected(AppError::git_failed(stored.error()));
  }
  return written;
}

}  // namespace

ScriptedRebase replay_in_order(const std::string& base, const std::string& head,
                               const std::vector<PlannedCommit>& commits, std::string label) {
  ScriptedRebase rebase;
  rebase.base = base;
  rebase.expected_head = head;
  for (const PlannedCommit& planned : commits) rebase.script.order.push_back(planned.id);
  rebase.label = std::move(label);
  return rebase;
}

Result<HistoryActionResult> run_scripted_interactive_rebase(const RepositorySnapshot& repository,
                                                            const ScriptedRebase& rebase) {
  std::optional<std::string> program = rebase_editor_program();
  if (!program) {
    return std::unexpected(AppError::git_failed("the path of the running program is unknown"));
  }
  const std::filesystem::path path = repository.path;
  GitRun run = repository_run(path, pinned_interactive_rebase_arguments(rebase.base));
  run.environment.emplace_back("GIT_SEQUENCE_EDITOR",
                               rebase_editor_command(*program, kSequenceEditorSwitch));
  auto variables = rebase_todo_script_environment(rebase.script);
  if (!variables) return std::unexpected(AppError::git_failed(variables.error()));
  RebaseVariables lists;
  for (auto& variable : *variables) {
    (rebase_variable_travels_in_file(variable.first) ? lists : run.environment)
        .push_back(std::move(variable));
  }
  auto lists_file = RebaseListsFile::write(lists);
  if (!lists_file) return std::unexpected(AppError::git_failed(lists_file.error()));
  run.environment.emplace_back(kRebaseListsFileVariable, lists_file->path().string());
  // Git also asks for a message for a squash and for an amend after an edit stop: the user's
  // editor would stop the rebase (or fail without a terminal), ours keeps git's message.
  run.environment.emplace_back("GIT_EDITOR", rebase_editor_command(*program, kMessageEditorSwitch));

  std::optional<WrittenRebaseState> written;
  if (!rebase.script.todo.empty()) written = VM_TRY(write_rebase_state(repository, rebase));
  // By what was written: neither the file's place nor the ref's start tip is asked again.
  auto clear_state = [&] {
    if (!written) return;
    if (!(written->earlier_ref && rebase.keep_earlier_safety_ref))
      (void)delete_rebase_safety_ref(path, written->session.safety_ref, written->session.start_tip);
    std::error_code ignored;
    std::filesystem::remove(written->file, ignored);
  };
  Result<GitOutput> rebased = run_history_action(std::move(run));
  if (!rebased) {
    clear_state();
    return std::unexpected(rebased.error());
  }
  RepositorySnapshot after =
      VM_TRY(inspect_repository_retrying(path, InspectionReuse::SettledParts));
  if (!rebased->succeeded() && after.repository_state != RepositoryState::Rebase) {
    clear_state();
    return std::unexpected(git_failure(*rebased));
  }
  HistoryActionResult result;
  // Nothing ran since that inspection: it is the result's, HEAD's commit included.
  result.repository = std::move(after);
  result.commit = VM_TRY(head_commit_of(result.repository));
  result.output = combine_git_output(*rebased);
  if (result.repository.repository_state == RepositoryState::Clean) {
    record_interactive_rebase_action(path, head_ref_name(repository), rebase.expected_head,
                                     result.commit, true, rebase.label);
    clear_state();
  }
  return result;
}

}  // namespace vellumark
