/*
 * Carries out one commit: inspects the repository, checks the hooks, composes the message, runs
 * git commit as a tracked run and reads HEAD for the new id. Each step returns its failure at
 * once, so a refused title or a failed hook check means git commit is not started.
 */
#include "working_tree/commit/commit_working_tree.h"

#include "git_command/verbs/git_commit.h"
#include "git_command/verbs/git_rev_parse.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/commit/commit_hook_preflight.h"
#include "working_tree/commit/commit_message.h"
#include "working_tree/working_tree_repository.h"

namespace vellumark {

Result<CommitResult> commit_working_tree_work(const CallContext& call, const CommitRequest& request,
                                              const TrackedRunTiming& timing) {
  RepositorySnapshot snapshot = VM_TRY(inspect_working_tree_repository(call.repository()));
  std::filesystem::path repository = snapshot.path;
  VM_TRY(preflight_commit_hooks(call, request.skip_hooks));
  std::string message = VM_TRY(compose_commit_message(request.title, request.description));

  CommitOptions options{request.amend,
                        request.sign ? CommitSigning::Sign : CommitSigning::DoNotSign,
                        request.skip_hooks};
  GitOutput committed = VM_TRY(run_tracked_git(commit_run(repository, options, message), timing));
  std::string output = combine_git_output(committed);
  // A git that ran but refused comes back as an output, not as an error, so its exit status is
  // tested here. The fixed text is used when nothing was printed.
  if (!committed.succeeded()) {
    return std::unexpected(git_failure(committed, output.empty() ? "Git commit failed" : output));
  }

  // The commit exists even when its id cannot be read; the failure is reported as it is.
  GitOutput head = VM_TRY(run_git_checked(verify_revision_run(repository, "HEAD", false)));
  std::string id = text::to_utf8_lossy(head.stdout_bytes);
  // The output of rev-parse ends in a newline, which must not become part of the id.
  return CommitResult{1, std::string(trim_unicode_space(id)), std::move(output)};
}

}  // namespace vellumark
