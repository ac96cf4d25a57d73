#include "hosting/pr_worktree/pr_worktree_creation.h"

#include <mutex>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "errors/visible_names.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_fetch.h"
#include "git_command/verbs/git_rev_parse.h"
#include "hosting/fetch_url_match.h"
#include "hosting/graphql_fields.h"
#include "hosting/repository_identity.h"
#include "repository/inspect_repository.h"
#include "text/ascii_case.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/worktrees/option_like_values.h"
#include "working_tree/worktrees/worktree_creation.h"
#include "working_tree/worktrees/worktree_destination.h"

namespace vellumark::hosting {
namespace {

constexpr std::uint64_t kLargestPullRequestNumber = 2'147'483'647;

// The text the user sees: the kind's prefix and the message, without the HTTPS credential
// paragraph, which would only mislead for a local worktree.
template <class T>
GhResult<T> as_message(Result<T> result) {
  if (!result) return std::unexpected(format_app_error(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Matched by the address the user configured: a url.<base>.insteadOf rewrite may send git to a
// mirror, which still serves this repository.
GhResult<std::string> matching_remote(const std::filesystem::path& path,
                                      const std::string& repository) {
  for (const ConfiguredRemote& remote : VM_TRY(as_message(read_remotes_as_written(path)))) {
    if (remote.fetch_url && fetch_url_matches_github_repository(*remote.fetch_url, repository)) {
      return remote.name;
    }
  }
  return std::unexpected(
      std::string("Open a local repository with a matching GitHub fetch remote first."));
}

// The values the worktree creation would refuse, refused before the fetch runs.
Result<void> check_worktree_values(const std::filesystem::path& path,
                                   const contract::CreateHostingPrWorktreeArguments& args) {
  // The folder reaches git inside an absolute path, but a name like an option is refused all
  // the same.
  VM_TRY(refuse_option_like("directory name",
                            trim_unicode_space(text::to_utf8_lossy(args.directory_name))));
  VM_TRY(resolve_worktree_destination(args.parent, args.directory_name));
  VM_TRY(require_visible_name(args.directory_name, "the worktree folder name"));
  if (args.new_branch) {
    const std::string branch(trim_unicode_space(text::to_utf8_lossy(*args.new_branch)));
    VM_TRY(refuse_option_like("new branch", branch));
    VM_TRY(require_visible_name(branch, "the new branch name"));
    if (!branch.empty()) VM_TRY(branch_actions::check_branch_name(path, branch));
  }
  return {};
}

}  // namespace

GhResult<void> check_pr_worktree_request(const contract::CreateHostingPrWorktreeArguments& args) {
  VM_TRY(validate_github_repository(args.repository));
  if (args.number == 0 || args.number > kLargestPullRequestNumber) {
    return std::unexpected(std::string("Unsupported pull request number."));
  }
  VM_TRY(check_commit_id(args.head_sha));
  return {};
}

GhResult<OpenedRepositoryState> create_hosting_pr_worktree_work(
    AppState& state, const contract::CreateHostingPrWorktreeArguments& args,
    const TrackedRunTiming& timing) {
  VM_TRY(check_pr_worktree_request(args));
  const std::filesystem::path path(args.path);
  VM_TRY(as_message(inspect_repository_retrying(path)));
  const std::string remote = VM_TRY(matching_remote(path, args.repository));
  VM_TRY(as_message(check_worktree_values(path, args)));

  VM_TRY(as_message(run_tracked_git_operation(
      path, fetch_pull_request_head_arguments(remote, args.number), true, timing)));
  GitOutput verified =
      VM_TRY(as_message(run_git_checked(verify_revision_run(path, "FETCH_HEAD^{commit}", false))));
  const std::string fetched(trim_unicode_space(text::to_utf8_lossy(verified.stdout_bytes)));
  // GitHub's ids may come in upper case; git prints lower case.
  if (!text::equals_ignoring_ascii_case(fetched, args.head_sha)) {
    return std::unexpected(std::string(
        "The pull request changed while opening its worktree. Refresh the details and try "
        "again."));
  }

  std::lock_guard guard(state.repository_settings_lock);
  return as_message(create_linked_worktree(state.repository_settings,
                                           {.repository = args.path,
                                            .parent = args.parent,
                                            .directory_name = args.directory_name,
                                            .branch = fetched,
                                            .remote = std::nullopt,
                                            .new_branch = args.new_branch},
                                           timing));
}

}  // namespace vellumark::hosting
