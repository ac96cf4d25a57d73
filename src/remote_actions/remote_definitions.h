#pragma once

// Adding, changing and removing a repository's remotes. Every check comes before the first
// change; each configuration change is a git "remote" run recorded in the operation log as
// the user's. A remote keeps at most one explicit push URL, and none equal to its fetch URL.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {

// The snapshot of a repository whose remotes may change: anything but a bare one (a Git
// operation in progress does not matter).
Result<RepositorySnapshot> ensure_remote_management_allowed(
    const std::filesystem::path& repository);

// A push URL that differs from the fetch URL is set; otherwise every explicit push URL is
// removed, one recorded run each. The outputs, one after another.
Result<std::string> apply_push_url_setting(const std::filesystem::path& repository,
                                           const std::string& remote,
                                           const std::optional<std::string>& push_url,
                                           const std::string& fetch_url);

// The pattern git's "set-url --delete" needs to match exactly this URL and no other.
std::string exact_url_pattern(std::string_view url);

Result<RemoteActionResult> add_remote_work(const std::filesystem::path& repository,
                                           std::string_view name, std::string_view fetch_url,
                                           const std::optional<std::string>& push_url);
Result<RemoteActionResult> update_remote_work(const std::filesystem::path& repository,
                                              std::string_view current_name, std::string_view name,
                                              std::string_view fetch_url,
                                              const std::optional<std::string>& push_url);
// Also makes the repository's remote-tag listing stale.
Result<RemoteActionResult> remove_remote_work(const std::filesystem::path& repository,
                                              std::string_view name);

}  // namespace vellumark
