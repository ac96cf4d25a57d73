#pragma once

// The one interactive rebase the application runs without a person at an editor: the plan
// goes to git's sequence editor (this executable) in VELLUMARK_REBASE_* variables, and every
// message git asks for to the message editor (this executable too), never the user's editor.
// A whole todo also takes the branch's safety ref and writes the rebase state file, so that a
// rebase that stops on the way can be continued with its messages; both are cleared when the
// rebase finishes or git refuses it, and kept while it stands stopped.

#include <string>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/rebase_todo_script.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct ScriptedRebase {
  std::string base;           // the commit below the rewritten range
  std::string expected_head;  // HEAD as the caller verified it
  RebaseTodoScript script;
  std::string label;  // of the undo entry of a finished rebase
  // A safety ref the run found (a recomposition session's) outlives it: the session still
  // restores its start tip and finishes on that ref.
  bool keep_earlier_safety_ref = false;
};

// The commits replayed in their present order onto `base`, HEAD verified at `head`; the caller
// adds what becomes of some of them.
ScriptedRebase replay_in_order(const std::string& base, const std::string& head,
                               const std::vector<PlannedCommit>& commits, std::string label);

// Runs the rebase in the snapshot's repository. A rebase that finished or stopped (at an edit,
// on a conflict) is a result, told apart by the state of its repository; one that git ended
// without a rebase in progress is an error with git's output.
Result<HistoryActionResult> run_scripted_interactive_rebase(const RepositorySnapshot& repository,
                                                            const ScriptedRebase& rebase);

}  // namespace vellumark
