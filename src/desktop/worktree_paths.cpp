/*
 * Turns a relative path from the interface into an absolute one confined to the working tree. The
 * text is checked component by component first, then the path is resolved through links and
 * checked again against the canonical root. The file variant adds a test of what is on disk at
 * that moment.
 */
#include "desktop/worktree_paths.h"

#include <algorithm>
#include <system_error>

#include "errors/try.h"

namespace vellumark {
namespace fs = std::filesystem;
namespace {

// Whole components are compared, so "a/.git/config" matches and ".gitignore" does not.
bool names_git_folder(const fs::path& relative) {
  return std::ranges::any_of(relative, [](const fs::path& part) { return part == ".git"; });
}

}  // namespace

// Inside means the root's components run out first: "/a/bc" is not in "/a/b", as "bc" differs from
// "b". The root must have no trailing slash, which would add an empty component.
bool lies_inside_folder(const fs::path& path, const fs::path& root) {
  auto [root_end, path_at] = std::ranges::mismatch(root, path);
  return root_end == root.end();
}

Result<fs::path> resolve_path_inside_worktree(const fs::path& worktree, std::string_view relative) {
  fs::path asked(relative);
  if (asked.is_absolute()) return std::unexpected(AppError::refused(std::string(kOutsideWorktree)));
  bool first = true;
  fs::path kept;
  for (const fs::path& part : asked) {
    if (part == "..") return std::unexpected(AppError::refused(std::string(kOutsideWorktree)));
    if (part == ".") {
      // "./a" is refused, while "a/./b" becomes "a/b".
      if (first) return std::unexpected(AppError::refused(std::string(kOutsideWorktree)));
      continue;
    }
    first = false;
    if (!part.empty()) kept /= part;
  }
  std::error_code error;
  fs::path root = fs::canonical(worktree, error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  // Links are followed to where they lead; a missing tail stays as it is.
  fs::path resolved = kept.empty() ? root : fs::weakly_canonical(root / kept, error);
  if (error) resolved = root / kept;
  // Only the part below the root is searched for ".git", so a root that itself lies under such a
  // folder still works.
  if (!lies_inside_folder(resolved, root) || names_git_folder(resolved.lexically_relative(root))) {
    return std::unexpected(AppError::refused(std::string(kOutsideWorktree)));
  }
  return resolved;
}

Result<fs::path> require_checkout_file(const fs::path& worktree, std::string_view relative) {
  fs::path resolved = VM_TRY(resolve_path_inside_worktree(worktree, relative));
  std::error_code error;
  // Follows links, so the type tested is that of the target.
  fs::file_status status = fs::status(resolved, error);
  if (error || !fs::exists(status)) {
    return std::unexpected(AppError::refused(
        "this file no longer exists in the current checkout: " + std::string(relative)));
  }
  if (!fs::is_regular_file(status)) {
    return std::unexpected(
        AppError::refused("the current checkout path is not a file: " + std::string(relative)));
  }
  return resolved;
}

}  // namespace vellumark
