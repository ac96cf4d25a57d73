#pragma once

// One opened repository for a run of reads on this thread. Opening reads the whole
// configuration, which for a repository with thousands of branch sections costs more than the
// reads themselves; while a scope lives, every library road of this thread that opens the
// repository by the scope's path or by its working tree's top borrows the scope's handle.
// libgit2 checks references, the configuration, the index and the packs against the disk at
// each read, so a borrowed handle sees what a fresh one would.

#include <filesystem>
#include <optional>

#include "libgit2/handles.h"

namespace vellumark::libgit2 {

class SharedRepositoryScope {
 public:
  // The repository is opened by the first read that asks for it.
  explicit SharedRepositoryScope(const std::filesystem::path& path);
  ~SharedRepositoryScope();
  SharedRepositoryScope(const SharedRepositoryScope&) = delete;
  SharedRepositoryScope& operator=(const SharedRepositoryScope&) = delete;

 private:
  friend std::optional<Result<Repository>> shared_repository(const std::filesystem::path& path);

  SharedRepositoryScope* outer_;
  std::optional<std::filesystem::path> path_;  // canonical; none when it cannot be resolved
  std::optional<std::filesystem::path> top_;   // canonical working folder once opened
  Repository repository_;
};

// A borrowed handle of this thread's scope when the path is the scope's own or the top of the
// working tree the scope opened (opening it on first use; the failure of that open is answered
// as it is); nothing outside a scope or for any other path.
std::optional<Result<Repository>> shared_repository(const std::filesystem::path& path);

}  // namespace vellumark::libgit2
