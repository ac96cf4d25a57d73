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

struct UpstreamReading {
  std::vector<std::string> branches;  // full names the reading saw
  BranchUpstreams upstreams;
};

// The readings of an entry: the path a call names and the top folder it stands for (a fetch
// from a folder inside the checkout reads both).
struct KeptUpstreams {
  StampedCache<UpstreamReading> readings{2, 2};
};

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
    RepositoryCache& cache, const fs::path& repository, const ReferenceTargets& targets,
    const std::function<Result<BranchUpstreams>()>& read) {
  std::optional<RepositoryStamp> stamp = stamp_upstream_sources(repository);
  std::vector<std::string> branches = branch_names(targets);
  const std::string& key = repository.native();
  std::shared_ptr<KeptUpstreams> kept = cache.get<KeptUpstreams>();
  if (stamp) {
    std::shared_ptr<const UpstreamReading> found = kept->readings.find(key, *stamp);
    if (found && found->branches == branches) return found->upstreams;
  }
  BranchUpstreams upstreams = VM_TRY(read());
  if (stamp) {
    kept->readings.store(
        key, std::move(*stamp),
        std::make_shared<const UpstreamReading>(UpstreamReading{std::move(branches), upstreams}));
  }
  return upstreams;
}

}  // namespace vellumark
