#pragma once

// What the decisions of one fast-forward pass after a fetch ask of the repository, read in as
// few runs as possible: the targets of every branch at once, each reflog position and ancestry
// question once, and the branches other worktrees have checked out. libgit2 answers where it
// answers exactly as git does; git answers the rest.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "libgit2/handles.h"
#include "remote_actions/previous_positions.h"
#include "remote_actions/reference_targets.h"

namespace vellumark {

class FastForwardReads {
 public:
  explicit FastForwardReads(std::filesystem::path repository);

  Result<void> read_targets();
  const ReferenceTargets& targets() const { return targets_; }

  // A reference's target; one outside refs/heads and refs/remotes is resolved by itself.
  Result<std::optional<std::string>> target(const std::string& reference);

  // The positions before the newest move of all these references, read at once.
  Result<void> read_previous(const std::vector<std::string>& references);
  // Where a reference stood before its newest move; one not read at once is asked by itself.
  Result<std::optional<std::string>> previous(const std::string& reference);

  // "merge-base --is-ancestor": a commit is its own ancestor, an unknown one no one's.
  Result<bool> is_ancestor(const std::string& ancestor, const std::string& descendant);
  // Where git answers, these (ancestor, descendant) questions are asked side by side now, so
  // is_ancestor finds them answered; the library answers each when it is asked.
  Result<void> read_ancestry(const std::vector<std::pair<std::string, std::string>>& questions);

  // The branches "worktree list" shows checked out, this worktree's among them.
  Result<std::set<std::string>> worktree_branches();

 private:
  // The repository opened for the library's answers; null once it stepped aside.
  git_repository* library();

  std::filesystem::path repository_;
  ReferenceTargets targets_;
  PreviousPositions previous_;
  std::map<std::pair<std::string, std::string>, bool> ancestry_;
  std::optional<libgit2::Repository> library_;
  bool library_tried_ = false;
};

}  // namespace vellumark
