/*
 * Hands files and folders to the desktop, either opened in their default program or shown in the
 * file manager. Text that names a local file is first resolved to a canonical path, while a
 * repository's file is resolved inside its worktree. Both routes end in reveal_in_file_manager or
 * open_with_default_program, and the latter turns to revealing when the file would run as a
 * program. Revealing a file happens on a detached thread, so its failure reaches the diagnostics
 * log and not the caller.
 */
#include "desktop/desktop_opening.h"

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "desktop/desktop_failure.h"
#include "desktop/worktree_paths.h"
#include "diagnostics/diagnostics_log.h"
#include "errors/try.h"
#include "git_command/tool_search_path.h"
#include "platform/desktop_launcher.h"
#include "platform/process_environment.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

// How long the file manager has to answer before the containing folder is opened instead.
constexpr auto kFileManagerDeadline = 2s;

using desktop::failed;

Result<void> open_with_desktop(const platform::AppHandle& app, const fs::path& path) {
  if (auto opened = app->open_with_default_app(path.string()); !opened) {
    return std::unexpected(failed("could not open file: " + opened.error()));
  }
  return {};
}

// What the desktop would run rather than show.
bool starts_a_program(const fs::path& path) {
  if (is_executable_file(path.string()) || path.extension() == ".desktop") return true;
  std::ifstream file(path, std::ios::binary);
  char start[2] = {};
  // Scripts are recognised by their first two bytes, "#!". A file shorter than that fails the read
  // and counts as no script.
  return file.read(start, 2) && start[0] == '#' && start[1] == '!';
}

}  // namespace

Result<void> reveal_in_file_manager(const platform::AppHandle& app, const fs::path& path) {
  std::error_code error;
  // A path that does not exist is not a folder either, so it takes the file route below.
  if (fs::is_directory(path, error)) return open_with_desktop(app, path);
  // The thread outlives this call, so it holds its own copies of the handle and the path. Success
  // is returned before the file manager has answered.
  std::thread([app, path] {
    auto shown = platform::show_item_in_file_manager(path.string(), kFileManagerDeadline);
    if (shown) return;
    record_app_diagnostic("file_manager_unavailable", shown.error());
    (void)app->open_with_default_app(path.parent_path().string());
  }).detach();
  return {};
}

Result<void> open_with_default_program(const platform::AppHandle& app, const fs::path& path) {
  if (starts_a_program(path)) return reveal_in_file_manager(app, path);
  return open_with_desktop(app, path);
}

// Only a leading "~/" is expanded: with HOME set to /home/me, "~/notes.txt" becomes
// /home/me/notes.txt. A bare "~" or "~name/x" stays relative and is refused.
Result<fs::path> resolve_local_file_path(std::string_view text) {
  fs::path path(text);
  if (text.size() >= 2 && text.starts_with("~/")) {
    auto home = platform::process_environment_value("HOME");
    if (!home || home->empty()) return std::unexpected(failed("home directory is unavailable"));
    path = fs::path(*home) / text.substr(2);
  }
  if (!path.is_absolute())
    return std::unexpected(AppError::refused("local file paths must be absolute"));
  std::error_code error;
  // Resolving links first means the check below looks at the file a link leads to; it also fails
  // when the path does not exist.
  fs::path canonical = fs::canonical(path, error);
  if (error) return std::unexpected(AppError::refused("the linked local file does not exist"));
  if (!fs::is_regular_file(canonical, error)) {
    return std::unexpected(AppError::refused("the linked local path is not a file"));
  }
  return canonical;
}

Result<void> open_local_file(const platform::AppHandle& app, std::string_view text) {
  return open_with_default_program(app, VM_TRY(resolve_local_file_path(text)));
}

Result<void> reveal_local_file(const platform::AppHandle& app, std::string_view text) {
  return reveal_in_file_manager(app, VM_TRY(resolve_local_file_path(text)));
}

// A file that exists is revealed itself. For a deleted one the search climbs: if src/old/a.cpp is
// gone together with src/old, but src remains, src is shown.
Result<void> reveal_worktree_file(const platform::AppHandle& app, const std::string& repository,
                                  std::string_view relative) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("files cannot be opened from a bare repository"));
  }
  fs::path worktree(*snapshot.worktree_path);
  fs::path resolved = VM_TRY(resolve_path_inside_worktree(worktree, relative));
  std::error_code error;
  if (fs::exists(resolved, error)) return reveal_in_file_manager(app, resolved);
  // The folders found below are canonical, so the root must be too; otherwise a worktree reached
  // through a link would seem to lie elsewhere.
  fs::path root = fs::canonical(worktree, error);
  if (error) return std::unexpected(failed(error.message()));
  // The root of the file system is its own parent, which ends the climb.
  for (fs::path above = resolved.parent_path(); !above.empty() && above != above.parent_path();
       above = above.parent_path()) {
    if (!fs::exists(above, error)) continue;
    fs::path found = fs::canonical(above, error);
    if (error)
      return std::unexpected(AppError::refused("selected working-tree folder does not exist"));
    // The nearest existing entry decides. If it lies outside the worktree or is not a folder, the
    // climb stops and the request is refused.
    if (!lies_inside_folder(found, root) || !fs::is_directory(found, error)) break;
    return reveal_in_file_manager(app, found);
  }
  return std::unexpected(AppError::refused(std::string(kOutsideWorktree)));
}

}  // namespace vellumark
