#include "history_actions/scripted_rebase.h"

#include <algorithm>

#include "git_command/verbs/git_rebase.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/history_action_git.h"
#include "history_actions/preflight.h"
#include "history_actions/rebase_editor_command.h"
#include "history_actions/rebase_lists_file.h"
#include "history_actions/rebase_safety_ref.h"
#include "history_actions/rewrite_bookkeeping.h"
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

// The state file and the safety ref of a run with a todo; whether the ref was there before.
Result<bool> write_rebase_state(const RepositorySnapshot& repository,
                                const ScriptedRebase& rebase) {
  if (!std::holds_alternative<BranchHead>(repository.head)) {
    return std::unexpected(refusal("interactive rebase requires a checked out branch"));
  }
  std::filesystem::path path = VM_TRY(rebase_reword_file_path(repository.path));
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  const auto& branch = std::get<BranchHead>(repository.head).name;
  const bool earlier =
      VM_TRY(resolve_revision(repository.path, std::string(kRebaseSafetyRefPrefix) + branch))
          .has_value();
  CommitReorderSession session =
      VM_TRY(begin_commit_reorder_session_work(repository.path, branch, rebase.expected_head));
  InteractiveRebaseState state{session.start_tip, session.safety_ref, reword_list(rebase.script)};
  auto written = [&]() -> std::expected<void, std::string> {
    std::string bytes = VM_TRY(write_interactive_rebase_state(state));
    auto lock = VM_TRY(StateFileLock::acquire(path));
    return write_file_atomically(lock, sibling_temp_path(path), bytes);
  }();
  if (!written) {
    (void)delete_rebase_safety_ref(repository.path, session.safety_ref, session.start_tip);
    return std::unexpected(AppError::git_failed(written.error()));
  }
  return earlier;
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

  const bool with_state = !rebase.script.todo.empty();
  bool keep_ref = false;
  if (with_state)
    keep_ref = VM_TRY(write_rebase_state(repository, rebase)) && rebase.keep_earlier_safety_ref;
  auto clear_state = [&] {
    if (!with_state) return;
    if (keep_ref) {
      remove_interactive_rebase_state_file(path);
    } else {
      clear_interactive_rebase_state(path);
    }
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
