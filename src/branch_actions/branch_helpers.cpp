/*
 * Turns single git runs into typed answers or refusals for the branch and tag actions. Queries
 * that must succeed go through run_git_checked, while those where an unsuccessful exit is itself
 * an answer use run_git and read the exit status here. Ids and counts are trimmed and then
 * validated, so malformed output becomes an error instead of a value. Nothing is kept between
 * calls, so an answer describes the repository only at the moment of its run.
 */
#include "branch_actions/branch_helpers.h"

#include <charconv>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_check_ref_format.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_rev_list.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "git_command/verbs/git_status.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::branch_actions {
namespace {

// Trimming drops the newline git ends its line with, which would otherwise fail the id and digit
// checks that follow.
std::string stdout_text(const GitOutput& output) {
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

// A successful exit does not prove that an id was printed, so the text is checked before it is
// passed on. The revision serves only the error message.
Result<std::string> full_id(std::string id, const std::string& revision) {
  if (is_full_object_id(id)) return id;
  return std::unexpected(
      AppError::git_failed(fmt::format("Git returned no full object id for `{}`", revision)));
}

}  // namespace

Result<std::string> resolve_commit_oid(const std::filesystem::path& repository,
                                       const std::string& revision) {
  // The suffix makes git peel the revision to a commit: `v1` is asked as `v1^{commit}`, and one
  // that leads to a tree or blob fails instead of giving that object's id.
  GitOutput output =
      VM_TRY(run_git_checked(verify_revision_run(repository, revision + "^{commit}", false)));
  return full_id(stdout_text(output), revision);
}

Result<std::optional<std::string>> resolve_optional_revision(
    const std::filesystem::path& repository, const std::string& revision) {
  GitOutput output = VM_TRY(run_git(verify_revision_run(repository, revision, false)));
  if (!output.succeeded()) return std::optional<std::string>();
  return std::optional<std::string>(VM_TRY(full_id(stdout_text(output), revision)));
}

Result<std::string> resolve_local_branch(const std::filesystem::path& repository,
                                         const std::string& branch) {
  // The full prefix keeps a tag or remote branch of the same name from answering: `main` is looked
  // up as `refs/heads/main` and nowhere else.
  auto target = VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch));
  if (!target) {
    return std::unexpected(refusal(fmt::format("local branch `{}` does not exist", branch)));
  }
  return *target;
}

Result<std::uint64_t> parse_revision_count(std::string_view text) {
  auto invalid = [](std::string_view reason) {
    return std::unexpected(AppError::git_failed(fmt::format("invalid revision count: {}", reason)));
  };
  if (text.empty()) return invalid("cannot parse integer from empty string");
  // One leading plus is accepted: "+12" gives 12, "+" leaves no digits, and "++1" fails on its
  // second plus in the loop below.
  std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  if (digits.empty()) return invalid("invalid digit found in string");
  // from_chars would stop at the first other character, so "12a" must be caught here to be
  // reported as a bad digit. After this loop only overflow can make the conversion fail.
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid("invalid digit found in string");
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The largest count that fits is 18446744073709551615; one more is out of range.
  if (error == std::errc::result_out_of_range || end != digits.data() + digits.size()) {
    return invalid("number too large to fit in target type");
  }
  return value;
}

Result<std::uint64_t> count_commits_in_range(const std::filesystem::path& repository,
                                             const std::string& range) {
  GitOutput output = VM_TRY(run_git_checked(count_commits_run(repository, range)));
  return parse_revision_count(stdout_text(output));
}

Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant) {
  // The answer lies in the exit code, 0 for yes and 1 for no. A checked run would turn a plain
  // "no" into an error, so the unchecked one is used and other codes are sorted out below.
  GitOutput output = VM_TRY(run_git(is_ancestor_run(repository, ancestor, descendant)));
  if (output.exit_code == 0 && output.succeeded()) return true;
  if (output.exit_code == 1) return false;
  return std::unexpected(git_failure(output));
}

Result<bool> is_branch_ancestor(const std::filesystem::path& repository,
                                const std::string& ancestor, const std::string& descendant) {
  // Exit codes are read as in is_ancestor, so a change to the mapping belongs in both.
  GitOutput output = VM_TRY(run_git(is_ancestor_run(repository, ancestor, descendant)));
  if (output.exit_code == 0 && output.succeeded()) return true;
  if (output.exit_code == 1) return false;
  return std::unexpected(AppError::git_failed("Git could not compare the selected branches"));
}

Result<void> check_branch_name(const std::filesystem::path& repository, const std::string& name) {
  GitOutput output = VM_TRY(run_git_checked(check_branch_name_run(repository, name)));
  // Git answers with the name it would use: "@{-1}" is the previous branch, never a new one.
  std::string_view printed = output.stdout_bytes;
  // Just the line ending goes, not all surrounding space, so that the comparison with the
  // requested name stays exact.
  if (printed.ends_with('\n')) printed.remove_suffix(1);
  if (printed != name) {
    return std::unexpected(
        refusal(fmt::format("`{}` names another branch; choose a plain branch name", name)));
  }
  return {};
}

Result<void> ensure_remote_configured(const RepositorySnapshot& snapshot,
                                      const std::string& remote) {
  for (const RepositoryRemote& configured : snapshot.remotes) {
    if (configured.name != remote) continue;
    // Tested after the name has matched, so an unknown remote called "-x" is reported as not
    // configured, and a configured one as not usable.
    if (remote.starts_with('-')) {
      return std::unexpected(refusal(fmt::format("remote name `{}` is not usable", remote)));
    }
    return {};
  }
  return std::unexpected(refusal(fmt::format("remote `{}` is not configured", remote)));
}

Result<RepositorySnapshot> ensure_branch_switch_allowed(const std::filesystem::path& path) {
  // The snapshot that passes the checks is also the one returned, so a caller can go on from the
  // state that was checked without inspecting again.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare)
    return std::unexpected(refusal("bare repositories do not have a branch checkout"));
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        refusal("finish or abort the current Git operation before switching branches"));
  }
  return snapshot;
}

Result<std::string> run_logged_git_text(const std::filesystem::path& repository,
                                        GitArguments arguments,
                                        std::optional<std::string_view> input) {
  // The input is a view that is not owned here, so the caller's text must stay alive until this
  // returns. Deadline and logging are set after repository_run so that they replace its settings
  // for a run that changes the repository.
  GitRun run = repository_run(repository, std::move(arguments));
  run.deadline = kGitChangeDeadline;
  run.logging = GitLogging::Checked;
  run.input = input;
  return checked_text(run_git(run));
}

Result<bool> auto_stash_local_changes(const std::filesystem::path& repository,
                                      const std::string& message) {
  // `git stash push` also exits with success when it finds nothing to save, so the status has to
  // decide the result. Otherwise a clean checkout would report a stash, and a caller putting it
  // back could take an older entry of the user's.
  GitOutput status = VM_TRY(run_git_checked(status_run(repository, StatusFormat::V1)));
  if (status.stdout_bytes.empty()) return false;
  VM_TRY(run_logged_git_text(repository, stash_push_arguments(StashPushKind::Everything, message)));
  return true;
}

}  // namespace vellumark::branch_actions
