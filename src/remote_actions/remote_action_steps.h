#pragma once

// The steps every remote action is built from: whether the repository may sync at all, small
// git reads about commits and local changes, and the result the action answers with.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_creation.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// {contractVersion 1, repository after the action, output}: the same form as the other
// repository actions' result.
using RemoteActionResult = RepositoryActionResult;

// The snapshot of a repository that may fetch, pull or push: not bare, no Git operation in
// progress.
Result<RepositorySnapshot> ensure_remote_action_allowed(const std::filesystem::path& repository);

// The commit a revision names, or none when git cannot verify it; only a git that cannot run
// is an error.
Result<std::optional<std::string>> resolve_optional_revision(
    const std::filesystem::path& repository, const std::string& revision);

// True when git says the first commit is an ancestor of the second; any other answer,
// unknown ids included, is false rather than an error.
Result<bool> merge_base_is_ancestor(const std::filesystem::path& repository,
                                    const std::string& ancestor, const std::string& descendant);

// The paths of the working tree's changes, untracked files included, in git's order; a
// renamed entry gives its new path.
Result<std::vector<std::string>> list_sync_dirty_paths(const std::filesystem::path& repository);
// The same from "status --porcelain=v1 -z" output.
Result<std::vector<std::string>> parse_sync_dirty_paths(std::string_view status_z);

// Inspects the repository again and answers the result with the output, URL credentials
// masked.
Result<RemoteActionResult> finish_remote_action(const std::filesystem::path& repository,
                                                const std::string& output);

// 40 or 64 hexadecimal digits of either case: the form of an id the interface hands over
// before git has confirmed it.
bool is_full_hex_object_id(std::string_view text);

// Appends to the undo journal the entry that cannot be undone: the remote has changed.
void record_remote_change(const std::filesystem::path& repository);

// The push URLs git would push the remote to, in its order.
Result<std::vector<std::string>> list_push_urls(const std::filesystem::path& repository,
                                                const std::string& remote);

// Appends a text to collected output, on a line of its own.
void append_action_output(std::string& buffer, std::string_view text);

}  // namespace vellumark
