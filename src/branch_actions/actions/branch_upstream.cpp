/*
 * Reads, suggests and changes the upstream of a local branch. The query only reads: it checks the
 * branch against the tip the caller saw, then lists the remote branches and derives a suggestion
 * from them. The change checks the tip again under the write lock and takes one of three routes:
 * unset the upstream, let git set one whose remote-tracking ref exists, or write the two
 * configuration keys directly when it does not. The helpers that read and restore configuration
 * values serve that last route.
 */
#include "branch_actions/actions/branch_upstream.h"

#include <algorithm>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_branch.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_output_records.h"
#include "history_actions/repository_write_lock.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

// Used both as the pattern for listing refs and as the prefix cut from each name. The final slash
// matters: without it "origin/topic" would come out as "/origin/topic".
constexpr std::string_view kRemotesPrefix = "refs/remotes/";
constexpr std::string_view kHeadsPrefix = "refs/heads/";

// A git configuration key can hold several values, so all of them are returned in order; an unset
// key gives an empty list and not an error.
Result<std::vector<std::string>> read_upstream_config_values(
    const std::filesystem::path& repository, const std::string& key) {
  GitOutput output = VM_TRY(run_git(config_get_all_local_run(repository, key)));
  // Git exits with 1 when the key is not set. The other two conditions keep a run that was stopped
  // or cut off from passing for an unset key.
  if (output.exit_code == 1 && !output.stdout_over_limit && !output.stopped) {
    return std::vector<std::string>();
  }
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  if (!text::is_valid_utf8(output.stdout_bytes)) {
    return std::unexpected(AppError::git_failed("Invalid UTF-8 in branch upstream configuration"));
  }
  // A successful read holds at least one value, and each value ends in a NUL, so anything else is
  // incomplete. The loop below depends on this check: without a final NUL, find would return npos,
  // end + 1 would wrap to 0 and the loop would never finish.
  if (output.stdout_bytes.empty() || !output.stdout_bytes.ends_with('\0')) {
    return std::unexpected(AppError::git_failed("Invalid branch upstream configuration response"));
  }
  std::vector<std::string> values;
  std::string_view rest = output.stdout_bytes;
  // "origin\0backup\0" gives "origin" and "backup"; a lone NUL gives one empty value.
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    values.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return values;
}

// Clears the key and adds the old values one by one, which keeps their number and order. With no
// old values the key simply stays unset.
Result<void> restore_upstream_config_values(const std::filesystem::path& repository,
                                            const std::string& key,
                                            const std::vector<std::string>& values) {
  GitRun unset = repository_run(repository, config_unset_all_arguments(key));
  unset.deadline = kGitChangeDeadline;
  unset.logging = GitLogging::Output;
  GitOutput output = VM_TRY(run_git(unset));
  // Exit code 5 means there was nothing to unset, which is already the state wanted here.
  if (!output.succeeded() && output.exit_code != 5) return std::unexpected(git_failure(output));
  for (const std::string& value : values) {
    VM_TRY(branch_actions::run_logged_git_text(repository, config_add_arguments(key, value)));
  }
  return {};
}

// Writes the keys git would write for a published upstream, reads them back, and puts the
// remote key back when the merge key cannot be written.
Result<void> set_unpublished_upstream(const std::filesystem::path& repository,
                                      const std::string& branch, const std::string& remote,
                                      const std::string& remote_branch) {
  const std::string remote_key = "branch." + branch + ".remote";
  const std::string merge_key = "branch." + branch + ".merge";
  // The merge key names the branch as the remote itself knows it: for "origin/topic" it is
  // refs/heads/topic, not refs/remotes/origin/topic.
  const std::string merge_value = std::string(kHeadsPrefix) + remote_branch;
  // Read before the first write, so that a failure here leaves the configuration untouched. Only
  // the remote key needs its old values kept, because it is the only one already changed when the
  // merge write fails.
  std::vector<std::string> previous = VM_TRY(read_upstream_config_values(repository, remote_key));
  VM_TRY(branch_actions::run_logged_git_text(repository,
                                             config_replace_all_arguments(remote_key, remote)));
  auto merge = branch_actions::run_logged_git_text(
      repository, config_replace_all_arguments(merge_key, merge_value));
  // Without the restore, the branch would pair the new remote with its former merge branch. If
  // restoring fails too, the message carries both errors, since the settings are then left half
  // changed.
  if (!merge) {
    auto restored = restore_upstream_config_values(repository, remote_key, previous);
    if (restored) return std::unexpected(merge.error());
    return std::unexpected(
        AppError::git_failed(fmt::format("{}; could not restore the previous upstream remote: {}",
                                         merge.error().text(), restored.error().text())));
  }
  std::vector<std::string> remotes = VM_TRY(read_upstream_config_values(repository, remote_key));
  std::vector<std::string> merges = VM_TRY(read_upstream_config_values(repository, merge_key));
  // Each key must hold exactly the one value just written; an additional value counts as a failure
  // as well.
  if (remotes != std::vector<std::string>{remote} ||
      merges != std::vector<std::string>{merge_value}) {
    return std::unexpected(AppError::git_failed(
        "The upstream configuration could not be verified. Review the branch settings before "
        "pushing."));
  }
  return {};
}

void record_upstream_evidence() {
  record_git_capability("git_branch_upstream", "supported",
                        "Configured and validated a branch upstream, including destinations that "
                        "have not been published.");
}

}  // namespace

// "origin" comes first and the others follow by name, so "fork", "origin", "backup" become
// "origin", "backup", "fork". The suggestion relies on this order when several remotes would fit.
std::vector<std::string> order_remotes_origin_first(const RepositorySnapshot& snapshot) {
  std::vector<std::string> names;
  names.reserve(snapshot.remotes.size());
  for (const RepositoryRemote& remote : snapshot.remotes) names.push_back(remote.name);
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Decides only when exactly one side is "origin". Two equal names fall through to the plain
    // comparison, which gives false, as a sort predicate must.
    if ((a == "origin") != (b == "origin")) return a == "origin";
    return a < b;
  });
  return names;
}

// The current upstream wins, then the first remote that already has a branch of the same name,
// then the first remote at all. For "topic" with remotes "origin" and "fork" and only "fork/topic"
// published, the result is "fork/topic"; with neither published it is "origin/topic".
std::optional<std::string> suggest_branch_upstream(
    const std::optional<std::string>& upstream, const std::vector<std::string>& remotes,
    const std::string& branch, const std::vector<std::string>& remote_branches) {
  if (upstream) return upstream;
  for (const std::string& remote : remotes) {
    std::string candidate = remote;
    candidate.append("/").append(branch);
    if (std::find(remote_branches.begin(), remote_branches.end(), candidate) !=
        remote_branches.end()) {
      return candidate;
    }
  }
  if (!remotes.empty()) return remotes.front() + "/" + branch;
  return std::nullopt;
}

Result<BranchUpstreamQuery> query_branch_upstream_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::string& expected_target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  const std::string reference = std::string(kHeadsPrefix) + branch;
  GitOutput listed = VM_TRY(run_git_read(
      for_each_ref_run(repository, {{"refname", "objectname", "upstream"}, "%00"}, {reference})));
  std::string_view text = listed.stdout_bytes;
  while (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string_view> fields;
  // Splits by hand so that empty fields survive. A branch without an upstream ends in a NUL, which
  // still yields three fields, the last one empty.
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\0', start);
    fields.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A deleted branch prints nothing, which splits into one empty field and fails the count; a
  // moved branch fails the comparison of ids.
  if (fields.size() != 3 || fields[0] != reference || fields[1] != expected_target) {
    return std::unexpected(refusal(fmt::format(
        "branch `{}` changed or could not be read; refresh the branch before changing its "
        "upstream",
        branch)));
  }
  BranchUpstreamQuery query{branch, expected_target, std::nullopt, std::nullopt, {}};
  std::string_view upstream = fields[2];
  if (!upstream.empty()) {
    // An upstream can also be a branch of the same repository, so both prefixes are accepted. A
    // ref from any other namespace is an error, because its short name could not be told from a
    // branch name.
    if (upstream.starts_with(kRemotesPrefix)) {
      upstream.remove_prefix(kRemotesPrefix.size());
    } else if (upstream.starts_with(kHeadsPrefix)) {
      upstream.remove_prefix(kHeadsPrefix.size());
    } else {
      return std::unexpected(
          AppError::git_failed("The current upstream reference could not be read"));
    }
    query.upstream = std::string(upstream);
    VM_TRY(branch_actions::check_branch_name(repository, *query.upstream));
  }
  GitOutput remote_refs =
      VM_TRY(run_git_read(for_each_ref_run(repository, {{"refname"}}, {kRemotesPrefix})));
  for (std::string_view line : output_lines(remote_refs.stdout_bytes)) {
    // One malformed line fails the whole query, so the interface is not offered a list with
    // branches silently left out.
    if (!line.starts_with(kRemotesPrefix) || line.size() == kRemotesPrefix.size()) {
      return std::unexpected(AppError::git_failed("remote branch references could not be read"));
    }
    query.remote_branches.emplace_back(line.substr(kRemotesPrefix.size()));
  }
  query.suggested_upstream = suggest_branch_upstream(
      query.upstream, order_remotes_origin_first(snapshot), branch, query.remote_branches);
  return query;
}

Result<RepositorySnapshot> change_branch_upstream_work(const std::filesystem::path& path,
                                                       const std::string& branch,
                                                       const std::optional<std::string>& upstream,
                                                       const std::string& expected_target) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  std::string target = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  if (target != expected_target) {
    return std::unexpected(AppError::stale(
        fmt::format("branch `{}` changed; review the upstream action again", branch)));
  }
  // No value, an empty one and one made of spaces alone all end up empty here, and all mean that
  // the upstream is to be removed.
  const std::string trimmed(upstream ? trim_unicode_space(*upstream) : std::string_view());
  if (trimmed.empty()) {
    VM_TRY(
        branch_actions::run_logged_git_text(repository, branch_unset_upstream_arguments(branch)));
    return inspect_repository_retrying(repository);
  }
  // Splits at the first slash only, since branch names may contain more: "origin/feature/x" gives
  // remote "origin" and branch "feature/x".
  std::size_t slash = trimmed.find('/');
  if (slash == std::string::npos) {
    return std::unexpected(refusal("upstream must be formatted as remote/branch"));
  }
  const std::string remote = trimmed.substr(0, slash);
  const std::string remote_branch = trimmed.substr(slash + 1);
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  VM_TRY(branch_actions::check_branch_name(repository, remote_branch));
  // Git refuses to set an upstream whose remote-tracking ref does not exist, so a branch not yet
  // published takes the route through the configuration keys.
  if (VM_TRY(branch_actions::resolve_optional_revision(repository,
                                                       std::string(kRemotesPrefix) + trimmed))) {
    VM_TRY(branch_actions::run_logged_git_text(repository,
                                               branch_set_upstream_arguments(branch, trimmed)));
  } else {
    VM_TRY(set_unpublished_upstream(repository, branch, remote, remote_branch));
  }
  // Reached only after one of the two ways of setting an upstream has succeeded; removing one
  // returns earlier and records no evidence.
  record_upstream_evidence();
  return inspect_repository_retrying(repository);
}

}  // namespace vellumark
