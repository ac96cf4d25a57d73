/*
 * Changes the message of a commit that is HEAD or lies below it. For HEAD git amends the commit;
 * for a deeper one, that commit and the descendants leading to HEAD are written again as new
 * objects, and the checked-out reference is moved once all of them exist. The plan gives the
 * current message, the full ids and the remote refs that already hold the commit. The edit takes
 * the write lock, resolves the ids afresh and stops if HEAD is no longer the one the caller
 * expected.
 */
#include "history_actions/commit_message_edit.h"

#include <cctype>
#include <map>

#include "git_command/verbs/git_commit.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_hash_object.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_symbolic_ref.h"
#include "git_command/verbs/git_update_ref.h"
#include "git_command/verbs/git_var.h"
#include "history/inspection/commit_resolution.h"
#include "history_actions/commit_object_rewrite.h"
#include "history_actions/history_action_git.h"
#include "history_actions/raw_commit_reads.h"
#include "history_actions/repository_write_lock.h"
#include "repository/inspect_repository.h"
#include "text/text_lines.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/commit/commit_message.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {
namespace {

// Git ends its answers with a newline, which would otherwise become part of an id or a reference
// name.
std::string trimmed_stdout(const GitOutput& output) {
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

Result<std::string> resolve_edit_commit(const std::filesystem::path& repository,
                                        const std::string& revision) {
  // Git would read a leading dash as an option, not as a revision.
  if (revision.starts_with('-')) return std::unexpected(revision_looks_like_option(revision));
  // The suffix makes git follow an annotated tag to its commit and fail for a tree or a blob, so
  // the result names a commit.
  GitOutput output =
      VM_TRY(run_git_checked(verify_revision_run(repository, revision + "^{commit}", false)));
  return trimmed_stdout(output);
}

// Expects plan.commit to be set already. The output is the subject, a NUL, then the body.
Result<void> read_subject_and_body(const std::filesystem::path& repository,
                                   CommitMessageEditPlan& plan) {
  const std::vector<std::string> commit = {plan.commit};
  GitOutput output = VM_TRY(run_git_checked(commit_subject_and_body_run(repository, commit)));
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  // Without a NUL, `nul` is npos: the whole text becomes the subject and the body stays empty.
  std::size_t nul = text.find('\0');
  plan.subject = text.substr(0, nul);
  // The cast matters: bytes of non-ASCII text can be negative as char, and std::isspace is
  // undefined for those.
  while (!plan.subject.empty() && std::isspace(static_cast<unsigned char>(plan.subject.back()))) {
    plan.subject.pop_back();
  }
  // Only newlines are cut from the body's end, so "Fix\0Line \n\n" gives the subject "Fix" and the
  // body "Line " with its blank.
  if (nul != std::string::npos) {
    plan.body = text.substr(nul + 1);
    while (plan.body.ends_with('\n')) plan.body.pop_back();
  }
  return {};
}

// Remote-tracking refs listed here hold the commit under its present id, and would part from the
// local branch after a rewrite.
Result<std::vector<std::string>> list_remote_refs_containing(
    const std::filesystem::path& repository, const std::string& commit) {
  GitOutput output =
      VM_TRY(run_git_checked(refs_containing_run(repository, commit, "refs/remotes")));
  std::vector<std::string> refs;
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  for (std::string_view line : text::text_lines(text, true)) {
    std::string_view name = trim_unicode_space(line);
    // A name such as refs/remotes/origin/HEAD is an alias for another remote branch, so listing it
    // would repeat that branch.
    if (!name.empty() && !name.ends_with("/HEAD")) refs.emplace_back(name);
  }
  return refs;
}

// The commits above `commit` that HEAD reaches through it, parents first, each with its parents.
Result<std::vector<std::vector<std::string>>> commits_above(const std::filesystem::path& repository,
                                                            const std::string& commit,
                                                            const std::string& head) {
  // The ancestry path leaves out side branches that do not descend from `commit`; merged into the
  // range, they keep their ids.
  const std::vector<std::string> range = {"^" + commit, head};
  GitOutput output = VM_TRY(run_git_checked(ancestry_path_with_parents_run(repository, range)));
  std::vector<std::vector<std::string>> commits;
  for (std::string_view line : text::text_lines(output.stdout_bytes, true)) {
    std::vector<std::string> ids;
    // Splits the line at blanks. The min turns "not found" into the end of the line, so "c1 p1"
    // yields c1 from 0 to 2 and p1 from 3 to 5, then `at` becomes 6 and the loop ends. Repeated
    // blanks yield no empty ids.
    for (std::size_t at = 0; at < line.size();) {
      std::size_t blank = std::min(line.find(' ', at), line.size());
      if (blank > at) ids.emplace_back(line.substr(at, blank - at));
      at = blank + 1;
    }
    // The first id is the commit and the rest are its parents. Callers use front() unchecked, so
    // an empty list must not get in.
    if (!ids.empty()) commits.push_back(std::move(ids));
  }
  return commits;
}

// Adds an object that no reference points to yet, so a failure partway through a rewrite leaves
// the branch as it was.
Result<std::string> write_raw_commit(const std::filesystem::path& repository,
                                     const RawCommit& commit, std::string_view committer) {
  GitOutput output = VM_TRY(
      run_git_checked(hash_commit_object_run(repository, raw_commit_text(commit, committer))));
  std::string id = trimmed_stdout(output);
  if (id.empty()) {
    return std::unexpected(AppError::git_failed("Git did not return a replacement commit"));
  }
  return id;
}

// The commit and everything above it rewritten, then the checked-out reference moved from the
// old HEAD to the new tip in one guarded update.
Result<std::string> reword_commit_below_head(const std::filesystem::path& repository,
                                             const std::string& commit, const std::string& head,
                                             std::string message) {
  // Run unchecked because exit code 1 is an answer, not a failure: HEAD is detached. Other nonzero
  // codes are errors.
  GitOutput branch = VM_TRY(run_git(head_branch_run(repository)));
  if (!branch.succeeded() && branch.exit_code != 1) return std::unexpected(git_failure(branch));
  // On a detached HEAD there is no branch to move, so HEAD itself is updated.
  const std::string reference =
      branch.succeeded() ? "refs/heads/" + trimmed_stdout(branch) : std::string("HEAD");
  // Read once, so all rewritten commits carry the same committer and time.
  std::string committer =
      trimmed_stdout(VM_TRY(run_git_checked(committer_identity_run(repository))));

  std::vector<std::vector<std::string>> above = VM_TRY(commits_above(repository, commit, head));
  std::vector<std::string> ids = {commit};
  for (const auto& line : above) ids.push_back(line.front());
  std::map<std::string, RawCommit> raw = VM_TRY(read_raw_commits(repository, ids));

  // Old id to new id, for the commits rewritten so far.
  std::map<std::string, std::string> rewritten;
  RawCommit& reworded = raw.at(commit);
  if (!message.ends_with('\n')) message += '\n';
  replace_raw_commit_message(reworded, std::move(message));
  rewritten[commit] = VM_TRY(write_raw_commit(repository, reworded, committer));
  // Relies on parents coming first, so that a rewritten parent is already in the map. Editing B in
  // A-B-C-D turns B into B', then C is written on B' and D on C'. A merge's parent that is not in
  // the map stays as it is.
  for (const auto& line : above) {
    RawCommit& next = raw.at(line.front());
    for (std::string& parent : next.parents) {
      if (auto found = rewritten.find(parent); found != rewritten.end()) parent = found->second;
    }
    rewritten[line.front()] = VM_TRY(write_raw_commit(repository, next, committer));
  }
  // Needs `head` to be a descendant of `commit` and not `commit` itself, which the caller checks;
  // otherwise at() could throw.
  const std::string& tip = rewritten.at(head);
  // Passing the old head makes git refuse the move if the reference has changed meanwhile. Only
  // the message and parents were altered, so the index and working tree need no update.
  return run_history_action_git(
      repository, move_ref_arguments(reference, tip, head, "Vellumark: reword commit"));
}

}  // namespace

// Takes no lock and changes nothing. The caller passes plan.head back as `expected_head` when it
// applies the edit.
Result<CommitMessageEditPlan> plan_commit_message_edit_work(const std::filesystem::path& path,
                                                            const std::string& commit) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  const std::filesystem::path repository = snapshot.path;
  CommitMessageEditPlan plan;
  plan.commit = VM_TRY(resolve_edit_commit(repository, commit));
  plan.head = VM_TRY(resolve_edit_commit(repository, "HEAD"));
  VM_TRY(read_subject_and_body(repository, plan));
  plan.remote_refs = VM_TRY(list_remote_refs_containing(repository, plan.commit));
  return plan;
}

Result<CommitMessageEditResult> edit_commit_message_work(const std::filesystem::path& path,
                                                         const std::string& commit,
                                                         const std::string& expected_head,
                                                         const std::string& title,
                                                         const std::string& description) {
  // Held from before the first check until return, so the checks and the rewrite share one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(path));
  // The rewrite moves the branch under git's feet: not while git has a rebase or merge going.
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        refusal("finish or abort the current Git operation before changing history"));
  }
  const std::filesystem::path repository = snapshot.path;
  const std::string id = VM_TRY(resolve_edit_commit(repository, commit));
  // Resolved like the others, so an abbreviated id still compares equal to HEAD's full id.
  const std::string expected = VM_TRY(resolve_edit_commit(repository, expected_head));
  const std::string head = VM_TRY(resolve_edit_commit(repository, "HEAD"));
  if (head != expected) {
    return std::unexpected(
        AppError::stale("HEAD changed before the commit message could be edited"));
  }
  // A commit outside HEAD's history has no path up to HEAD to rewrite. The ancestor query is
  // skipped when the two are equal.
  if (id != head && !VM_TRY(is_ancestor(repository, id, head))) {
    return std::unexpected(refusal("selected commit is not reachable from HEAD"));
  }
  // Composed before anything is written, so a message that is refused leaves the repository
  // untouched.
  std::string message = VM_TRY(compose_commit_message(title, description));
  CommitMessageEditResult result;
  if (id == head) {
    CommitOptions amend;
    amend.amend = true;
    // With no paths given, this keeps staged changes out of the amended commit, so only the
    // message changes.
    amend.only = true;
    GitOutput amended = VM_TRY(run_history_action(commit_run(repository, amend, message)));
    if (!amended.succeeded()) return std::unexpected(git_failure(amended));
    result.output = combine_git_output(amended);
  } else {
    result.output = VM_TRY(reword_commit_below_head(repository, id, head, std::move(message)));
  }
  // This is the new HEAD. After an edit further down it is the rewritten tip, not the commit whose
  // message changed.
  result.commit = VM_TRY(read_head_commit(repository));
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  return result;
}

}  // namespace vellumark
