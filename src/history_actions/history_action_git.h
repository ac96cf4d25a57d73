#pragma once

// The git runs every commit action shares: HEAD read, the change run the user can follow and
// cancel in the console, and the full-id test of what a confirmed plan sends back.

#include <filesystem>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_rev_parse.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The full id HEAD resolves to, from standard output alone; git's message when it resolves to
// nothing (an unborn branch).
Result<std::string> read_head_commit(const std::filesystem::path& repository);
// HEAD's commit as a fresh snapshot saw it; read again only where it saw none.
Result<std::string> head_commit_of(const RepositorySnapshot& snapshot);

// The full id a reference (or any revision) names, from standard output alone; git's message
// when it names nothing.
Result<std::string> read_revision_id(const std::filesystem::path& repository,
                                     const std::string& revision);

// The run that changes the repository: a pending entry of the git operation log while it runs,
// cancellable from the console by that entry's id, completed with its outcome. It has no
// deadline: the user started it and can end it. The combined output of a success; a failure
// carries git's combined output.
Result<std::string> run_history_action_git(const std::filesystem::path& repository,
                                           const GitArguments& arguments);

// The same for a run described whole (a message on standard input, an environment of its own),
// answering git's own outcome, so that a stop at conflicts can be told from a failure.
Result<GitOutput> run_history_action(GitRun run);

// A refusal of the commit actions.
inline AppError refusal(std::string text) { return AppError::refused(std::move(text)); }

}  // namespace vellumark
