/*
 * Answers questions about references, reflog positions, ancestry and checked-out branches, from
 * maps in memory first and by asking the repository otherwise. read_targets has to run before
 * target, which takes a branch missing from the map as one that does not exist. Ancestry and
 * worktree questions go to libgit2 first; a refusal there is no error for the caller but the cue
 * to ask git. Ancestry answers and previous positions are stored as they are found, and a position
 * is not refreshed when its reference moves later, so an object should serve one pass only.
 */
#include "remote_actions/fast_forward_reads.h"

#include <git2.h>

#include <system_error>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_worktree.h"
#include "lib/in_parallel.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_action_steps.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using remote_actions::kBranchPrefix;

// Names for which absence from the bulk listing is an answer in itself. HEAD or refs/tags/v1 is
// not among them and has to be resolved singly.
bool listed_together(std::string_view reference) {
  return reference.starts_with(kBranchPrefix) || reference.starts_with("refs/remotes/");
}

// History that git reads through replacements or grafts is left to git.
Result<libgit2::Repository> open_for_ancestry(const std::filesystem::path& repository) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  VM_TRY(libgit2::require_sha1_objects(opened.get()));
  constexpr std::string_view kRewritten = "Rewritten history";
  VM_TRY(libgit2::refuse_rewritten_history(opened.get(), kRewritten));
  VM_TRY(libgit2::refuse_replacement_objects(opened.get(), kRewritten));
  return opened;
}

// A null repository is refused like any other case for git, so library() can be passed in
// unchecked.
Result<bool> ancestry_with_libgit2(git_repository* repository, const std::string& ancestor,
                                   const std::string& descendant) {
  if (repository == nullptr) return libgit2::refuse("Library not open");
  // Both must be commits; anything else (a tag, a missing object) is git's to judge.
  libgit2::Commit older = VM_TRY(libgit2::lookup_full_commit_id(repository, ancestor));
  libgit2::Commit newer = VM_TRY(libgit2::lookup_full_commit_id(repository, descendant));
  const git_oid* older_id = git_commit_id(older.get());
  const git_oid* newer_id = git_commit_id(newer.get());
  // libgit2 does not count a commit as its own descendant, while git's ancestor test does.
  if (git_oid_equal(older_id, newer_id)) return true;
  int answer = git_graph_descendant_of(repository, newer_id, older_id);
  if (answer < 0) return libgit2::refuse_with_library_error();
  return answer == 1;
}

// With no linked worktree, "worktree list" shows this one alone: its HEAD's branch.
Result<std::set<std::string>> worktree_branches_with_libgit2(git_repository* repository) {
  if (repository == nullptr) return libgit2::refuse("Library not open");
  if (git_repository_is_worktree(repository)) return libgit2::refuse("Linked worktree");
  std::error_code error;
  std::filesystem::path linked =
      std::filesystem::path(git_repository_commondir(repository)) / "worktrees";
  // An empty directory, as removed worktrees may leave it, counts as having none. A failed look is
  // refused, since it must not pass for an empty one.
  if (std::filesystem::exists(linked, error) || error) {
    if (error || !std::filesystem::is_empty(linked, error) || error) {
      return libgit2::refuse("Linked worktrees");
    }
  }
  // The lookup gives HEAD itself, unresolved, so a branch without commits is still named. A
  // detached HEAD has no symbolic target and yields an empty set.
  libgit2::Reference head =
      VM_TRY(libgit2::acquire<libgit2::Reference>(git_reference_lookup, repository, "HEAD"));
  std::set<std::string> branches;
  const char* target = git_reference_symbolic_target(head.get());
  if (target != nullptr) {
    std::string_view name(target);
    if (!text::is_valid_utf8(name)) return libgit2::refuse("HEAD not UTF-8");
    if (name.starts_with(kBranchPrefix)) branches.emplace(name.substr(kBranchPrefix.size()));
  }
  return branches;
}

}  // namespace

FastForwardReads::FastForwardReads(std::filesystem::path repository)
    : repository_(std::move(repository)) {}

// Opening is tried once, at the first question; a failure is remembered too, and later calls
// return null without a new attempt.
git_repository* FastForwardReads::library() {
  if (!library_tried_) {
    library_tried_ = true;
    if (libgit2_is_read_backend()) {
      static constexpr libgit2::ReadRecord kRecord{.kind = "fast_forward_read_backend",
                                                   .names_reason = true};
      auto opened =
          libgit2::try_library_road(kRecord, [&] { return open_for_ancestry(repository_); });
      if (opened) library_ = std::move(*opened);
    }
  }
  return library_ ? library_->get() : nullptr;
}

Result<void> FastForwardReads::read_targets() {
  targets_ = VM_TRY(read_reference_targets(repository_));
  return {};
}

Result<std::optional<std::string>> FastForwardReads::target(const std::string& reference) {
  if (auto found = targets_.find(reference); found != targets_.end()) return found->second;
  // The listing holds every branch and remote-tracking branch there is.
  if (listed_together(reference)) return std::optional<std::string>();
  return resolve_optional_revision(repository_, reference);
}

Result<void> FastForwardReads::read_previous(const std::vector<std::string>& references) {
  // Replaces the whole map, including positions that previous had added singly.
  previous_ = VM_TRY(read_previous_positions(repository_, references));
  return {};
}

Result<std::optional<std::string>> FastForwardReads::previous(const std::string& reference) {
  if (auto found = previous_.find(reference); found != previous_.end()) return found->second;
  // "@{1}" is the position before the newest move. A missing one is stored as an empty value, so
  // it is not asked for again.
  auto resolved = VM_TRY(resolve_optional_revision(repository_, reference + "@{1}"));
  previous_[reference] = resolved;
  return resolved;
}

Result<bool> FastForwardReads::is_ancestor(const std::string& ancestor,
                                           const std::string& descendant) {
  // The order is part of the key: (A, B) and (B, A) are different questions.
  auto key = std::pair(ancestor, descendant);
  if (auto found = ancestry_.find(key); found != ancestry_.end()) return found->second;
  Result<bool> answer = ancestry_with_libgit2(library(), ancestor, descendant);
  // Only a failure of git itself reaches the caller, and it is not stored, so the same question
  // can be asked again.
  if (!answer) answer = merge_base_is_ancestor(repository_, ancestor, descendant);
  bool known = VM_TRY(std::move(answer));
  ancestry_[key] = known;
  return known;
}

Result<void> FastForwardReads::read_ancestry(
    const std::vector<std::pair<std::string, std::string>>& questions) {
  if (library() != nullptr) return {};
  // Pointers into the caller's list, which outlives this call. A question listed twice is asked
  // twice, and both answers go to the same key.
  std::vector<const std::pair<std::string, std::string>*> open;
  for (const auto& question : questions) {
    if (!ancestry_.contains(question)) open.push_back(&question);
  }
  // The parallel calls only read; the map, which has no lock, is filled after they have all
  // answered.
  std::vector<bool> answers =
      VM_TRY(answers_in_parallel(open.size(), kMostGitReadsAtOnce, [&](std::size_t i) {
        return merge_base_is_ancestor(repository_, open[i]->first, open[i]->second);
      }));
  for (std::size_t i = 0; i < open.size(); ++i) ancestry_[*open[i]] = answers[i];
  return {};
}

Result<std::set<std::string>> FastForwardReads::worktree_branches() {
  if (auto branches = worktree_branches_with_libgit2(library())) return branches;
  GitOutput listed = VM_TRY(run_git_checked(worktree_list_run(repository_)));
  std::set<std::string> branches;
  collect_worktree_branches(text::to_utf8_lossy(listed.stdout_bytes), branches);
  return branches;
}

}  // namespace vellumark
