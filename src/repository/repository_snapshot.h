#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vellumark {

// HEAD on a branch with its tip commit.
struct BranchHead {
  std::string name;
  std::optional<std::string> commit;
  bool operator==(const BranchHead&) const = default;
};
// HEAD names a commit directly.
struct DetachedHead {
  std::string commit;
  bool operator==(const DetachedHead&) const = default;
};
// HEAD names a branch that has no commit yet.
struct UnbornHead {
  std::string name;
  bool operator==(const UnbornHead&) const = default;
};
using RepositoryHead = std::variant<BranchHead, DetachedHead, UnbornHead>;

enum class RepositoryState { Clean, Conflict, Merge, Rebase, CherryPick, Revert, Bisect };

struct RepositoryRemote {
  std::string name;
  std::optional<std::string> fetch_url;
  std::optional<std::string> push_url;
  bool operator==(const RepositoryRemote&) const = default;
};

// The facts of one repository as one inspection saw them. Paths are raw bytes.
struct RepositorySnapshot {
  std::string name;
  std::string path;
  std::optional<std::string> worktree_path;
  std::string git_directory;
  std::string git_common_directory;
  RepositoryHead head;
  std::uint64_t branches = 0;
  std::uint64_t tags = 0;
  bool is_bare = false;
  RepositoryState repository_state = RepositoryState::Clean;
  std::vector<RepositoryRemote> remotes;
  bool operator==(const RepositorySnapshot&) const = default;
};

std::string_view repository_state_text(RepositoryState state);

}  // namespace vellumark
