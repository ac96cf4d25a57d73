/*
 * Creates repositories on disk, by cloning a URL into a new folder or by running git init in an
 * existing one, and returns the state read back afterwards. User input is trimmed and checked
 * before git runs. Cloning and cancelling share one destination resolver, so both arrive at the
 * same path for the same parent and folder name. Initialization opens the folder first and writes
 * its log entry afterwards, because the entry is filed under the opened path.
 */
#include "repository/repository_creation.h"

#include <system_error>

#include <fmt/format.h>

#include "git_command/git_operation_registry.h"
#include "git_command/git_output.h"
#include "git_command/logged_git_runs.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_clone.h"
#include "git_command/verbs/git_init.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// Meant for messages alone: invalid bytes are replaced, so the text may no longer name the real
// path.
std::string shown(const fs::path& path) { return text::to_utf8_lossy(path.native()); }

}  // namespace

Result<std::string> check_clone_url(std::string_view url) {
  // Conversion comes first so that the trimming works on valid UTF-8 and recognizes Unicode
  // spaces, not just ASCII ones.
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(url)));
  if (trimmed.empty()) return std::unexpected(AppError::refused("enter a repository URL"));
  return trimmed;
}

Result<std::string> check_destination_folder_name(std::string_view name) {
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(name)));
  if (trimmed.empty()) {
    return std::unexpected(AppError::refused("enter a destination folder name"));
  }
  fs::path parsed(trimmed);
  std::size_t names = 0;
  // A name passes when it has no root, no dot component and exactly one part. "repo" counts 1 and
  // passes, "a/b" counts 2, "/repo" has a root, and ".." is marked not plain. "repo/" also passes,
  // since its empty last component is skipped, and is returned with the separator.
  bool plain = !parsed.has_root_path();
  for (const fs::path& component : parsed) {
    if (component.empty()) continue;  // the trailing separator
    if (component == "." || component == "..") plain = false;
    ++names;
  }
  if (!plain || names != 1) {
    return std::unexpected(
        AppError::refused(fmt::format("invalid destination folder name `{}`", trimmed)));
  }
  return trimmed;
}

Result<fs::path> resolve_clone_destination(const std::string& parent,
                                           const std::string& directory_name) {
  std::error_code error;
  // status follows symbolic links, so a link to a directory is accepted as parent.
  fs::file_status status = fs::status(parent, error);
  if (error || !fs::exists(status)) {
    return std::unexpected(AppError::repository_not_found(parent));
  }
  if (!fs::is_directory(status)) {
    return std::unexpected(AppError::refused(
        fmt::format("clone destination parent is not a directory: {}", shown(parent))));
  }
  // The parent has been checked by now, so when both inputs are wrong the parent's error is the
  // one reported.
  std::string name = VM_TRY(check_destination_folder_name(directory_name));
  // Resolving links gives one spelling for a parent reached by different routes, which lets a
  // cancel request find a clone started through another route.
  fs::path canonical = fs::canonical(parent, error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  // Testing the parent is enough, because the folder name was already made valid UTF-8 when it was
  // checked.
  if (!text::is_valid_utf8(canonical.native())) {
    return std::unexpected(AppError::refused("path contains invalid UTF-8 characters"));
  }
  return canonical / name;
}

Result<RepositoryActionResult> clone_repository_from_url(const std::string& url,
                                                         const std::string& parent,
                                                         const std::string& directory_name) {
  std::string checked_url = VM_TRY(check_clone_url(url));
  fs::path destination = VM_TRY(resolve_clone_destination(parent, directory_name));
  std::error_code error;
  // symlink_status does not follow links, so a dangling link at the destination also counts as
  // existing.
  if (fs::exists(fs::symlink_status(destination, error))) {
    return std::unexpected(
        AppError::refused(fmt::format("clone destination already exists: {}", shown(destination))));
  }
  std::string output =
      VM_TRY(run_tracked_git_clone(destination, clone_arguments(checked_url), destination, false));
  // If this inspection fails, the caller gets an error although the clone has finished and stays
  // on disk.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(destination));
  return RepositoryActionResult{std::move(snapshot), std::move(output)};
}

Result<bool> cancel_clone_repository_operations(const std::string& parent,
                                                const std::string& directory_name) {
  // Runs the same checks as the clone, so a parent that has since disappeared gives an error here,
  // not false.
  fs::path destination = VM_TRY(resolve_clone_destination(parent, directory_name));
  return cancel_git_operations_for_path(destination);
}

Result<OpenedRepositoryState> initialize_repository_at(RepositorySettingsStore& store,
                                                       const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return std::unexpected(AppError::repository_not_found(path));
  if (!fs::is_directory(status)) {
    return std::unexpected(
        AppError::refused(fmt::format("repository path is not a directory: {}", shown(path))));
  }
  const GitArguments arguments = init_arguments();
  GitRun init = repository_run(path, arguments);
  init.deadline = kGitChangeDeadline;
  auto run = run_git(init);
  // An empty run means git delivered no result at all. A git that ran and exited with failure
  // arrives as a filled run and is handled below.
  if (!run) {
    record_git_run_result(path, arguments, run);
    return std::unexpected(run.error());
  }
  // The folder is opened only after a successful init; otherwise git's trimmed stderr becomes the
  // error message.
  Result<OpenedRepositoryState> opened =
      run->succeeded() ? open_repository_at(store, path)
                       : std::unexpected(AppError::git_failed(std::string(
                             trim_unicode_space(text::to_utf8_lossy(run->stderr_bytes)))));
  // Uses the path reported by the opened repository when there is one, and the path as given when
  // init or opening failed.
  fs::path logged = opened ? fs::path(opened->current_repository.path) : fs::path(path);
  // Logs whether init succeeded, not whether opening did, so a folder that was initialized but
  // could not be opened is still recorded as a success.
  record_git_operation(logged, arguments, run->succeeded(), combine_git_output(*run));
  return opened;
}

}  // namespace vellumark
