#include "working_tree/worktrees/worktree_destination.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "repository/repository_creation.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

bool is_git_folder_name(const fs::path& name) {
  std::string text = name.string();
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text == ".git";
}

// Git names a worktree's files in the git directory after its folder; for a folder named "@"
// it makes the new branch, then fails to set up those files and leaves the branch behind.
bool is_unusable_folder_name(const fs::path& name) {
  return is_git_folder_name(name) || name == "@";
}

AppError inside_git_directory(const fs::path& destination) {
  return AppError::refused(fmt::format("worktree destination is inside a Git directory: {}",
                                       text::to_utf8_lossy(destination.native())));
}

// Whether `path` is `folder` or lies below it, both canonical.
bool lies_within(const fs::path& path, const fs::path& folder) {
  auto [folder_end, path_end] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

}  // namespace

Result<fs::path> resolve_worktree_destination(const std::string& parent,
                                              const std::string& directory_name) {
  fs::path destination = VM_TRY(resolve_clone_destination(parent, directory_name));
  if (is_unusable_folder_name(destination.filename())) {
    return std::unexpected(
        AppError::refused(fmt::format("invalid destination folder name `{}`",
                                      text::to_utf8_lossy(destination.filename().native()))));
  }
  for (const fs::path& component : destination.parent_path()) {
    if (is_git_folder_name(component)) return std::unexpected(inside_git_directory(destination));
  }
  // Not followed: a link at the destination is something there, wherever it points.
  std::error_code error;
  fs::file_status status = fs::symlink_status(destination, error);
  if (!error && status.type() != fs::file_type::not_found) {
    return std::unexpected(AppError::refused(fmt::format(
        "worktree destination already exists: {}", text::to_utf8_lossy(destination.native()))));
  }
  return destination;
}

Result<void> ensure_outside_git_directories(const fs::path& destination,
                                            const fs::path& git_directory,
                                            const fs::path& common_directory) {
  for (const fs::path& directory : {git_directory, common_directory}) {
    std::error_code error;
    fs::path canonical = fs::canonical(directory, error);
    if (error) continue;
    if (lies_within(destination, canonical))
      return std::unexpected(inside_git_directory(destination));
  }
  return {};
}

}  // namespace vellumark
