#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_fetch.h"
#include "remote_actions/remote_action_steps.h"
#include "repository/call_context.h"

namespace vellumark {

struct FetchRequest {
  bool automatic = false;
  bool prune = true;
  FetchTagMode tags = FetchTagMode::Normal;
};

// "fetch", "--progress", "--all", the pin of automatic runs, then "--prune" and the tag option.
std::vector<std::string> fetch_all_arguments(const FetchRequest& request);

// The fast-forwarded branches' line after the fetch output, which gets a line feed first when
// it has text without one at its end; nothing when no branch moved.
std::string fetch_output_with_moved_branches(std::string fetch_output,
                                             const std::vector<std::string>& moved);

// Fetches every remote in one tracked git run (automatic runs: no prompts, the automatic time
// limit), makes the remote-tag listing stale unless no tags were fetched, then moves the local
// branches that simply fell behind their upstreams. Nothing goes to the undo journal. An
// automatic fetch of several remotes of which one names an upload-pack of its own fetches them
// one by one, each with git's own upload-pack, in a tracked run of its own.
// The upstreams are kept in the call's entry of the caches.
Result<RemoteActionResult> fetch_all_remotes_work(const CallContext& call,
                                                  const FetchRequest& request,
                                                  const TrackedRunTiming& timing = {});

}  // namespace vellumark
