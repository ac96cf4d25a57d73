#include "remote_actions/upstream_cache.h"

#include <memory>
#include <optional>
#include <system_error>

#include "errors/try.h"
#include "repository/configuration_stamp.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKeptRepositories = 16;

struct KeptUpstreams {
  std::vector<std::string> branches;  // full names the reading saw
  BranchUpstreams upstreams;
};

StampedCache<KeptUpstreams>& kept() {
  static StampedCache<KeptUpstreams> cache(kKeptRepositories, kKeptRepositories);
  return cache;
}

std::vector<std::string> branch_names(const ReferenceTargets& targets) {
  std::vector<std::string> names;
  for (const auto& [name, target] : targets) {
    if (name.starts_with("refs/heads/")) names.push_back(name);
  }
  return names;
}

// Remotes may also be defined by files of git's older layout, which no stamp here covers.
bool has_remote_files(const RepositoryLocation& location) {
  for (const char* folder : {"remotes", "branches"}) {
    std::error_code error;
    fs::path path = location.common_directory / folder;
    if (fs::exists(path, error) && !fs::is_empty(path, error)) return true;
    if (error) return true;
  }
  return false;
}

std::optional<RepositoryStamp> stamp_upstream_sources(const fs::path& repository) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location || has_remote_files(*location)) return std::nullopt;
  return stamp_configuration(*location);
}

}  // namespace

Result<BranchUpstreams> kept_branch_upstreams(
    const fs::path& repository, const ReferenceTargets& targets,
    const std::function<Result<BranchUpstreams>()>& read) {
  std::optional<RepositoryStamp> stamp = stamp_upstream_sources(repository);
  std::vector<std::string> branches = branch_names(targets);
  const std::string& key = repository.native();
  if (stamp) {
    std::shared_ptr<const KeptUpstreams> found = kept().find(key, *stamp);
    if (found && found->branches == branches) return found->upstreams;
  }
  BranchUpstreams upstreams = VM_TRY(read());
  if (stamp) {
    kept().store(
        key, std::move(*stamp),
        std::make_shared<const KeptUpstreams>(KeptUpstreams{std::move(branches), upstreams}));
  }
  return upstreams;
}

void clear_kept_branch_upstreams() { kept().clear(); }

}  // namespace vellumark
