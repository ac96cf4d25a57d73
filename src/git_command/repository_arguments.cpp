/*
 * Builds the leading git arguments that select a repository, and vouches for it with
 * safe.directory only when its folders belong to the current user. The path is made absolute, then
 * searched upwards for a worktree or bare repository, and the owner of each folder found is
 * compared with the effective user. One foreign or unreadable folder is enough to leave
 * safe.directory out, while -C is added either way.
 */
#include "git_command/repository_arguments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "git_command/tool_search_path.h"

namespace vellumark {
namespace {

// Looks at a link itself, not at its target, and counts a path that cannot be examined as not
// ours.
bool owned_by_us(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return info.st_uid == ::geteuid();
}

// "gitdir: <path>" of a .git file, resolved against the folder that holds the file.
std::optional<std::filesystem::path> gitdir_of_file(const std::filesystem::path& git_file) {
  std::ifstream in(git_file);
  std::string line;
  if (!std::getline(in, line) || !line.starts_with("gitdir: ")) return std::nullopt;
  // Skips the 8 characters of the prefix. In /r/b/.git, "gitdir: ../x" gives /r/b/../x.
  std::filesystem::path target = line.substr(8);
  if (target.is_relative()) target = git_file.parent_path() / target;
  return target;
}

// The error code overloads make an unreadable folder answer false where the others would throw.
bool looks_like_git_dir(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / "HEAD", error) &&
         std::filesystem::is_directory(folder / "objects", error) &&
         std::filesystem::is_directory(folder / "refs", error);
}

// The folders whose owner decides: the worktree, its .git (file or folder) and the git folder
// a .git file points to; a bare repository is its own git folder. Found the way git finds
// them, from the path upwards.
std::vector<std::filesystem::path> ownership_folders(const std::filesystem::path& repository) {
  // Each return below holds at least one folder; an empty list would make
  // repository_owned_by_current_user answer true without a check.
  std::optional<std::filesystem::path> start = absolute_form(repository);
  if (!start) return {repository};
  for (std::filesystem::path at = *start;; at = at.parent_path()) {
    std::error_code error;
    std::filesystem::path dot_git = at / ".git";
    auto status = std::filesystem::symlink_status(dot_git, error);
    if (!error && std::filesystem::is_directory(status)) return {at, dot_git};
    if (!error && std::filesystem::is_regular_file(status)) {
      std::vector<std::filesystem::path> folders{at, dot_git};
      if (auto target = gitdir_of_file(dot_git)) folders.push_back(*target);
      return folders;
    }
    if (looks_like_git_dir(at)) return {at};
    // The root is its own parent, which ends the climb.
    if (at == at.parent_path()) break;
  }
  return {repository};
}

}  // namespace

std::optional<std::filesystem::path> absolute_form(const std::filesystem::path& path) {
  if (path.is_absolute()) return path.lexically_normal();
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  // From /home/a, "../b/./c" becomes /home/b/c.
  return (current / path).lexically_normal();
}

bool repository_owned_by_current_user(const std::filesystem::path& repository) {
  for (const std::filesystem::path& folder : ownership_folders(repository)) {
    if (!owned_by_us(folder)) return false;
  }
  return true;
}

void add_repository_arguments(platform::ChildCommand& command,
                              const std::filesystem::path& repository) {
  if (repository_owned_by_current_user(repository)) {
    // Git accepts several safe.directory values, so both spellings can be given. For "work" run
    // from /home/u they are "work" and "/home/u/work".
    command.arg("-c").arg("safe.directory=" + repository.native());
    std::optional<std::filesystem::path> absolute = absolute_form(repository);
    if (absolute && !same_folder(absolute->native(), repository.native())) {
      command.arg("-c").arg("safe.directory=" + absolute->native());
    }
  }
  // These are options of git itself, so the subcommand has to be added after this call.
  command.arg("-C").arg(repository.native());
}

}  // namespace vellumark
