/*
 * Adds, changes and removes remotes by running git, with the checks made against one snapshot
 * taken at the start. Each action inspects the repository, checks the names and URLs, compares the
 * name with the snapshot's remotes, runs its changes in order and ends in finish_remote_action,
 * which inspects again. Output from the separate runs is joined into one string. The runs are not
 * a transaction: when a later one fails, the changes of the earlier ones stay.
 */
#include "remote_actions/remote_definitions.h"

#include <algorithm>

#include <fmt/format.h>

#include "errors/try.h"
#include "errors/visible_names.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_remote.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/remote_tag_cache.h"
#include "repository/inspect_repository.h"
#include "text/url_redaction.h"

namespace vellumark {
namespace {

// Looks in the snapshot, not in git, so it knows the remotes as they were before the action's own
// changes. Names are compared exactly, case included.
bool has_remote(const RepositorySnapshot& snapshot, const std::string& name) {
  return std::ranges::any_of(snapshot.remotes,
                             [&](const RepositoryRemote& remote) { return remote.name == name; });
}

Result<void> require_configured(const RepositorySnapshot& snapshot, const std::string& name) {
  if (has_remote(snapshot, name)) return {};
  return std::unexpected(AppError::refused(fmt::format("remote `{}` is not configured", name)));
}

Result<void> require_new(const RepositorySnapshot& snapshot, const std::string& name) {
  if (!has_remote(snapshot, name)) return {};
  return std::unexpected(AppError::refused(fmt::format("remote `{}` already exists", name)));
}

// A failed run is returned as the error, which stops the calling action before its next change.
Result<std::string> run_remote_change(const GitRun& change) {
  GitOutput output = VM_TRY(run_git_checked(change));
  return combine_git_output(output);
}

// For a remote named "origin" the key is "remote.origin.pushurl". The empty list on failure lets
// apply_push_url_setting finish with nothing to delete instead of failing.
std::vector<std::string> configured_push_urls(const std::filesystem::path& repository,
                                              const std::string& remote) {
  // A key that is not set makes git fail: that is no push URL at all.
  auto listed = run_git(config_get_all_run(repository, "remote." + remote + ".pushurl"));
  if (!listed || !listed->succeeded()) return {};
  return parse_config_values(listed->stdout_bytes);
}

// The interface shows URLs with their password masked; a URL sent back exactly as it was
// shown means "unchanged", never the mask itself as the new password.
bool shown_unchanged(const std::string& sent, const std::optional<std::string>& stored) {
  // A URL equal to the stored one gives false and simply takes the ordinary path of being written.
  // With nothing stored the answer is false as well, so a true result also guarantees that the
  // stored URL exists.
  return stored && sent != *stored && sent == text::mask_url_password(*stored);
}

}  // namespace

Result<RepositorySnapshot> ensure_remote_management_allowed(
    const std::filesystem::path& repository) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (snapshot.is_bare) {
    return std::unexpected(AppError::refused("bare repositories do not support remote management"));
  }
  return snapshot;
}

// Turns "a+b.git" into "^a\+b\.git$". Without the backslashes the dot would match any character,
// and without the anchors the pattern would also match inside a longer URL.
std::string exact_url_pattern(std::string_view url) {
  std::string pattern = "^";
  for (char c : url) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// An absent push URL and one equal to the fetch URL mean the same here: pushes should follow the
// fetch URL, so the explicit ones go. The caller must pass the real fetch URL, since a masked one
// would spoil the comparison.
Result<std::string> apply_push_url_setting(const std::filesystem::path& repository,
                                           const std::string& remote,
                                           const std::optional<std::string>& push_url,
                                           const std::string& fetch_url) {
  if (push_url && *push_url != fetch_url) {
    return run_remote_change(remote_set_push_url_run(repository, remote, *push_url));
  }
  std::string output;
  // The list is read once before the first deletion. A failed deletion ends the loop with its
  // error and leaves the remaining URLs in place.
  for (const std::string& url : configured_push_urls(repository, remote)) {
    // git reads the URL to delete as a pattern; escaped, it removes this URL alone.
    output += VM_TRY(
        run_remote_change(remote_delete_push_urls_run(repository, remote, exact_url_pattern(url))));
  }
  return output;
}

// All three inputs are checked before git adds anything. The push URL comes second because it is a
// setting of the remote that the first run creates.
Result<RemoteActionResult> add_remote_work(const std::filesystem::path& repository,
                                           std::string_view name, std::string_view fetch_url,
                                           const std::optional<std::string>& push_url) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_management_allowed(repository));
  const std::filesystem::path path = snapshot.path;
  std::string remote = VM_TRY(check_remote_name(path, name));
  VM_TRY(require_visible_name(remote, "the remote name"));
  std::string fetch = VM_TRY(require_url(fetch_url, "fetch URL"));
  std::optional<std::string> push = VM_TRY(require_optional_url(push_url, "push URL"));
  VM_TRY(require_new(snapshot, remote));
  std::string output = VM_TRY(run_remote_change(remote_add_run(path, remote, fetch)));
  output += VM_TRY(apply_push_url_setting(path, remote, push, fetch));
  return finish_remote_action(path, output);
}

// The rename runs first, and the later runs address the remote by its new name. The stored URLs
// are therefore read before it, while the remote can still be found under the current name.
Result<RemoteActionResult> update_remote_work(const std::filesystem::path& repository,
                                              std::string_view current_name, std::string_view name,
                                              std::string_view fetch_url,
                                              const std::optional<std::string>& push_url) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_management_allowed(repository));
  const std::filesystem::path path = snapshot.path;
  std::string current = VM_TRY(check_remote_name(path, current_name));
  VM_TRY(require_configured(snapshot, current));
  std::string remote = VM_TRY(check_remote_name(path, name));
  // A remote git already has keeps its name; only a new one is checked.
  if (remote != current) VM_TRY(require_visible_name(remote, "the new remote name"));
  std::string fetch = VM_TRY(require_url(fetch_url, "fetch URL"));
  std::optional<std::string> push = VM_TRY(require_optional_url(push_url, "push URL"));
  // Starts without URLs, so if the remote is not found in the configuration neither URL counts as
  // unchanged and both are processed as sent.
  ConfiguredRemote stored{current, std::nullopt, std::nullopt};
  for (ConfiguredRemote& configured : VM_TRY(read_configured_remotes(path))) {
    if (configured.name == current) stored = std::move(configured);
  }
  bool keep_fetch = shown_unchanged(fetch, stored.fetch_url);
  // An absent push URL is not "unchanged": keep_push stays false and apply_push_url_setting
  // removes the explicit push URLs.
  bool keep_push = push && shown_unchanged(*push, stored.push_url);
  std::string output;
  if (remote != current) {
    // Asked only for a real rename, because an unchanged name is in the snapshot already and would
    // be refused as existing.
    VM_TRY(require_new(snapshot, remote));
    output += VM_TRY(run_remote_change(remote_rename_run(path, current, remote)));
  }
  if (!keep_fetch) output += VM_TRY(run_remote_change(remote_set_url_run(path, remote, fetch)));
  if (!keep_push) {
    // When the fetch URL is kept, the text in fetch is the masked form, so the stored URL is used
    // for the comparison. Otherwise a push URL equal to the real fetch URL would look different
    // and be set explicitly. The dereference holds because keep_fetch is true only when a stored
    // URL exists.
    output +=
        VM_TRY(apply_push_url_setting(path, remote, push, keep_fetch ? *stored.fetch_url : fetch));
  }
  return finish_remote_action(path, output);
}

// The cached tags are made stale only once git has removed the remote, and before the final
// inspection, so a failure there does not leave the old listing counted as fresh.
Result<RemoteActionResult> remove_remote_work(const std::filesystem::path& repository,
                                              std::string_view name) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_management_allowed(repository));
  const std::filesystem::path path = snapshot.path;
  std::string remote = VM_TRY(check_remote_name(path, name));
  VM_TRY(require_configured(snapshot, remote));
  std::string output = VM_TRY(run_remote_change(remote_remove_run(path, remote)));
  invalidate_remote_tags_cache(path);
  return finish_remote_action(path, output);
}

}  // namespace vellumark
