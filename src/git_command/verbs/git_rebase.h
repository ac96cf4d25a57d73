#pragma once

// "git rebase": a named branch replayed onto a commit, and the plain rebases of history
// rewriting, whose outcome the user's configuration must not change.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Switches to the branch and replays onto `upstream` its commits that `upstream` lacks. Both
// come after "--end-of-options": a branch named like an option stays a branch.
GitArguments rebase_branch_arguments(const std::string& upstream, const std::string& branch);

// The rebase of history rewriting: the merge backend, without moving other branches that point
// into the replayed commits, without squashing "fixup!" commits, without git's own auto-stash,
// without a fork point or replayed merges, and with "#" as the comment character, whatever the
// configuration says. Hooks still run.
// HEAD replayed onto `onto` (a commit id).
GitArguments pinned_rebase_arguments(const std::string& onto);
// `branch` (a local branch name) replayed onto `onto`; git checks the branch out first.
GitArguments pinned_rebase_branch_arguments(const std::string& onto, const std::string& branch);
// The commits above `upstream` replayed onto `onto` (both commit ids).
GitArguments pinned_rebase_onto_arguments(const std::string& onto, const std::string& upstream);

// The interactive rebase of the commits above `upstream` that our editors script: the same
// pins, and those of what the editors read and write: "pick " lines with the subject alone,
// no check of dropped lines (the todo is ours), and the messages kept as the editor leaves
// them (a first line "#123 fix" is a message line, not a comment).
GitArguments pinned_interactive_rebase_arguments(const std::string& upstream);

// The pins of that rebase that still matter when it is continued, skipped or aborted later:
// the comment character its todo was written with and the messages kept as our editor leaves
// them. "-c" pairs, to go before the verb.
GitArguments scripted_rebase_continuation_pins();

}  // namespace vellumark
