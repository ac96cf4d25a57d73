#pragma once

// Local tags a fetch refused to move because upstream holds them at another object: listed
// remote by remote, then one remote's list replaced by the upstream objects, fetched by id and
// moved in one guarded transaction, only while the list is still exactly current.

#include <filesystem>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "records/argument_types.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/remote_push_records.h"

namespace vellumark {

inline constexpr std::string_view kReconcileReflogMessage =
    "Vellumark: reconcile tags with upstream";

// Who asks the remotes: the check the interface makes on its own after a fetch was refused,
// which runs nothing the repository names (git's own upload-pack, the automatic SSH
// environment), or the user's reconciliation, which asks as git on the command line would.
enum class TagCheckRun { Automatic, User };

// One plan per remote that holds at least one of the named tags at another object, in the
// order of the repository's remotes.
Result<std::vector<TagReconciliationPlan>> compute_changed_upstream_tags(
    const std::filesystem::path& repository, const std::vector<std::string>& names,
    TagCheckRun run);

Result<ChangedUpstreamTags> query_changed_upstream_tags_work(
    const std::filesystem::path& repository, const std::vector<std::string>& names);

Result<RemoteActionResult> reconcile_upstream_tags_work(
    const std::filesystem::path& repository, const contract::TagReconciliationPlan& plan);

}  // namespace vellumark
