#pragma once

// Publishing local tags (one, those on a commit, the recent ones a remote lacks) and deleting a
// tag or a branch on a remote. Every command that changes a remote appends the entry that
// cannot be undone; every one that changes the remote's tags makes the remote-tag cache stale.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "records/argument_types.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/remote_push_records.h"

namespace vellumark {

// At most this many tags on one commit are listed.
inline constexpr std::size_t kTagsOnCommitLimit = 100;

// No remote, or a blank one, pushes to the repository's only remote.
Result<RemoteActionResult> push_tag_work(const std::filesystem::path& repository,
                                         const std::string& tag,
                                         const std::optional<std::string>& remote);

// The tags pointing at a full commit id, in git's order; writes nothing.
Result<TagsOnCommitPlan> query_tags_on_commit_work(const std::filesystem::path& repository,
                                                   const std::string& commit);
Result<TagsOnCommitPushResult> push_tags_on_commit_work(const std::filesystem::path& repository,
                                                        const contract::TagsOnCommitPlan& expected,
                                                        const std::string& remote);

// The tags of the last hour that the remote lacks by name.
Result<RemoteActionResult> push_scoped_tags_work(const std::filesystem::path& repository,
                                                 const std::string& remote);

Result<RemoteActionResult> delete_remote_tag_work(const std::filesystem::path& repository,
                                                  const std::string& tag,
                                                  const std::string& remote);
Result<RemoteActionResult> delete_remote_branch_work(const std::filesystem::path& repository,
                                                     const std::string& branch,
                                                     const std::string& remote);

}  // namespace vellumark
