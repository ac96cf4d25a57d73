#pragma once

// A new linked worktree on a local branch, a remote's branch (fetched first) or any revision,
// optionally on a new branch started there, opened as the current repository.

#include <optional>
#include <string>

#include "errors/app_error.h"
#include "git_command/tracked_git_operation.h"
#include "lib/app_state.h"
#include "repository/repository_session.h"

namespace vellumark {

struct WorktreeCreation {
  std::string repository;  // any worktree of the repository; git runs there
  std::string parent;
  std::string directory_name;
  std::string branch;
  std::optional<std::string> remote;
  std::optional<std::string> new_branch;
};

// Every value from the interface is checked before git changes anything, and none that begins
// with "-" reaches git at all. The fetch of a remote's branch is a tracked run the user can
// cancel; it has no deadline. A failure after "worktree add" leaves the worktree in place.
Result<OpenedRepositoryState> create_linked_worktree(RepositorySettingsStore& store,
                                                     const WorktreeCreation& creation,
                                                     const TrackedRunTiming& timing = {});

}  // namespace vellumark
