#pragma once

#include <filesystem>
#include <string>

#include "errors/app_error.h"
#include "lib/app_state.h"
#include "repository/repository_session.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct RepositoryActionResult {
  RepositorySnapshot repository;
  std::string output;
};

// The trimmed URL; a blank one is refused before anything else is looked at.
Result<std::string> check_clone_url(std::string_view url);
// The trimmed name when it is exactly one plain folder name.
Result<std::string> check_destination_folder_name(std::string_view name);
// The canonical parent joined with the checked folder name.
Result<std::filesystem::path> resolve_clone_destination(const std::string& parent,
                                                        const std::string& directory_name);

// Clones into a destination that does not exist yet, with progress in the operation log and
// cancellation by destination; what a failed clone leaves behind stays for the user.
Result<RepositoryActionResult> clone_repository_from_url(const std::string& url,
                                                         const std::string& parent,
                                                         const std::string& directory_name);
// True when a running clone into that destination was told to stop.
Result<bool> cancel_clone_repository_operations(const std::string& parent,
                                                const std::string& directory_name);

// git init in an existing folder, then opened like open_repository_at.
Result<OpenedRepositoryState> initialize_repository_at(RepositorySettingsStore& store,
                                                       const std::string& path);

}  // namespace vellumark
