#pragma once

// The upstream of each local branch, worked out as libgit2's git_branch_upstream would from
// "branch.<name>.remote" and "branch.<name>.merge" in one configuration snapshot. Each remote's
// refspecs are read once per reading: git_branch_upstream looks the remote up again for every
// branch, and each lookup leaks in proportion to the configuration's size.

#include <string>
#include <unordered_map>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"

namespace vellumark {

class BranchUpstreams {
 public:
  // Both must outlive this object.
  BranchUpstreams(git_repository* repository, git_config* config)
      : repository_(repository), config_(config) {}

  // The upstream's short name ("origin/main", or "main" for a local one), empty when the branch
  // has none. A configured upstream that cannot be resolved (its remote, its fetch refspec or its
  // tracking branch is gone) refuses: git would still name it.
  Result<std::string> short_name(const std::string& branch);

 private:
  // The fetch refspecs of the remote called `name`, read on first use; a failed read is kept as
  // its refusal.
  Result<const std::vector<libgit2::Refspec>*> fetch_refspecs(const std::string& name);
  // The fetch refspecs of `remote` map `merge` to the remote-tracking reference's full name.
  Result<std::string> tracking_name(const std::string& remote_name, const std::string& merge);

  git_repository* repository_;
  git_config* config_;
  std::unordered_map<std::string, Result<std::vector<libgit2::Refspec>>> remotes_;
};

}  // namespace vellumark
