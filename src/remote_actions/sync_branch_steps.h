#pragma once

// The reads a pull or push of the current branch is planned from: the branch and its head,
// its upstream, the remote a push without upstream goes to, and how far the two have diverged.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct SyncBranch {
  std::string name;
  std::string head;
};

// The checked-out branch with its commit; a detached HEAD or an unborn branch is refused.
Result<SyncBranch> require_sync_branch(const RepositorySnapshot& snapshot);

// The upstream of the current branch in its short form ("origin/feature/x"), or none; an
// upstream that is no remote-tracking branch is refused.
Result<std::optional<std::string>> read_current_upstream(const std::filesystem::path& repository);
// The text for-each-ref printed for the upstream, judged as above.
Result<std::optional<std::string>> parse_current_upstream(std::string_view printed);

struct UpstreamParts {
  std::string remote;
  std::string branch;
};
// Split at the first "/": the branch part may hold more of them.
Result<UpstreamParts> split_upstream_name(std::string_view upstream);

// The only remote of the snapshot; none or several are refused.
Result<std::string> sole_remote_for_push(const RepositorySnapshot& snapshot);

// "refs/heads/{name}" must be a valid reference, and the name must not begin with "-": such a
// name is a valid reference but would read as an option wherever git takes it bare.
Result<void> check_branch_ref_name(const std::filesystem::path& repository,
                                   const std::string& name);

struct AheadBehind {
  std::uint64_t local_ahead = 1;
  std::uint64_t remote_ahead = 0;
};
// Without a target the branch counts one commit ahead and nothing behind; git is not asked.
Result<AheadBehind> count_sync_ahead_behind(const std::filesystem::path& repository,
                                            const std::string& head,
                                            const std::optional<std::string>& target);

}  // namespace vellumark
