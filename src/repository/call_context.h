#pragma once

// What one command call knows of its repository, each asked of git at most once in the call:
// the snapshot and the paths git gives files of the git folder ("--git-path"). Git's version is
// the version gate's, read once for the process.
// The command layer makes one per call from the command's repository path and the
// application's caches (`call_context_for`, commands/command_context.h) and hands it to the
// work functions, which take from it instead of asking again.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "lib/repository_caches.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

class CallContext {
 public:
  // The call's repository and the caches its entry is taken from; without caches the call
  // keeps what it learns for itself alone.
  explicit CallContext(std::filesystem::path repository,
                       const std::shared_ptr<RepositoryCaches>& caches = nullptr);
  // A call of a work function that has already inspected the repository: the call's snapshot is
  // that one, read again of no one.
  explicit CallContext(RepositorySnapshot snapshot);
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  const std::filesystem::path& repository() const { return repository_; }

  // The repository's entry of the caches, shared with other calls; a worker that outlives the
  // call holds this pointer, never the call.
  const std::shared_ptr<RepositoryCache>& cache() const { return cache_; }

  // The repository's snapshot, kept from an earlier call while git changed none of the files
  // it depends on (`inspect_repository_cached`); read once in the call.
  Result<RepositorySnapshot> snapshot() const;

  // The path git gives `name` inside the git folder (per worktree: "hooks/pre-commit",
  // "index.lock"), joined to the repository when git prints it relative.
  Result<std::filesystem::path> git_path(std::string_view name) const;

 private:
  std::filesystem::path repository_;
  std::shared_ptr<RepositoryCache> cache_;
  // A call's reads may run beside each other.
  mutable std::mutex lock_;
  mutable std::optional<RepositorySnapshot> snapshot_;
  mutable std::map<std::string, std::filesystem::path, std::less<>> git_paths_;
};

}  // namespace vellumark
