#pragma once

// The plan of recovering an interrupted merge, rebase, cherry-pick or revert: what is still
// unmerged, the merge drivers of those paths, the commits the operation applies and which of
// continue, skip and abort the state offers. A plan changes nothing and logs nothing. It
// inspects the repository once and reads each kind of fact in one git run, however many paths
// are conflicted.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

Result<OperationRecoveryPlan> plan_operation_recovery_work(const std::filesystem::path& path);

// The unmerged paths, in git's order.
Result<std::vector<std::string>> list_conflicted_paths(const std::filesystem::path& repository);

// The paths whose merge attribute names anything but git's text merge ("set" and "unset"
// included), in the order given; one check-attr run for all of them.
Result<std::vector<MergeDriver>> list_custom_merge_drivers(const std::filesystem::path& repository,
                                                           const std::vector<std::string>& paths);

// The lines of a marker file of the git folder that are full object ids, trimmed; none when
// it does not exist. Anything else in it never reaches git.
Result<std::vector<std::string>> read_operation_marker_file(const RepositorySnapshot& snapshot,
                                                            std::string_view name);

// The commit a revision names, as the plan lists commits; none when git lists none.
Result<std::vector<RecoveryCommit>> read_commit_summary(const std::filesystem::path& repository,
                                                        const std::string& commit);

// A "%H NUL %h NUL %an NUL %ae NUL %at NUL %s" line; nothing when it is not one.
std::optional<RecoveryCommit> parse_recovery_commit_line(std::string_view line);

}  // namespace vellumark
