#pragma once

#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "lib/app_state.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct RecentRepository {
  std::string path;
  std::string name;
  bool available = false;
  std::optional<RepositorySnapshot> repository;
};

// The path named on the command line when it did not open, made absolute, and the open's
// message, for the interface to show as it shows a failed open of its own.
struct LaunchFailure {
  std::string path;
  std::string message;
};

struct RepositoryBootstrapState {
  std::optional<RepositorySnapshot> current_repository;
  std::vector<RepositorySnapshot> open_repositories;
  std::vector<RecentRepository> recent_repositories;
  std::optional<LaunchFailure> launch_failure;
};

struct OpenedRepositoryState {
  RepositorySnapshot current_repository;
  std::vector<RecentRepository> recent_repositories;
};

// Every recent path inspected again (the one just inspected, if given, is not); one that
// fails is listed as unavailable.
std::vector<RecentRepository> build_recent_repository_entries(
    const std::vector<std::string>& paths, const RepositorySnapshot* just_inspected = nullptr);

// Restores the tabs of the last session (and the launch path, once per process); saved. A
// launch path that does not open is answered as the reply's launch failure.
Result<RepositoryBootstrapState> restore_repository_session(RepositorySettingsStore& store);

// The repository folder at or above the path (by its ".git" entry or a bare layout); none when
// the path cannot be read; NotARepository for a file or a path in no repository.
Result<std::optional<std::string>> find_repository_root(const std::string& path);

// Stores the tabs in order (each once, by repository root) and the active one; the recent list
// is left alone. Nothing is saved when a path is refused.
Result<void> store_repository_session(RepositorySettingsStore& store,
                                      const std::vector<std::string>& paths,
                                      const std::optional<std::string>& active_path);

// Drops the path from the recent list (and as the last repository); the tabs are left alone.
Result<std::vector<RecentRepository>> forget_recent_repository(RepositorySettingsStore& store,
                                                               const std::string& path);

// Inspects the path and remembers the repository as the newest recent and the active tab.
Result<OpenedRepositoryState> open_repository_at(RepositorySettingsStore& store,
                                                 const std::string& path);

}  // namespace vellumark
