/*
 * Resolves worktree paths without letting them leave the worktree or enter its ".git".
 * is_confined_relative_path judges the text alone; open_confined_parent and open_confined let the
 * kernel resolve the path beneath an open worktree descriptor, then check where the result really
 * lies. Callers get that descriptor from open_worktree_folder and keep it open during these calls.
 */
#include "working_tree/actions/confined_paths.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "errors/os_error.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

// Empty parts are kept, so the result has at least one element: "a//b" gives "a", "", "b", and ""
// gives one empty part.
std::vector<std::string_view> split(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = path.find_first_of(separators, start);
    parts.push_back(path.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'));
}

// Fails with EXDEV when the way would leave the folder and with ELOOP at a magic link such as
// those in /proc/self/fd. The mode stays zero, as the kernel demands when no file is created.
int openat2_beneath(int folder, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folder, path, &how, sizeof how));
}

// Whether the folder lies in the worktree's ".git", reached through a link inside.
bool in_git_folder(int worktree, int folder) {
  // A link "meta" to ".git" passes the text check and stays beneath the worktree; only the real
  // path, ".git" relative to the root, gives it away.
  std::filesystem::path root = descriptor_path(worktree);
  std::filesystem::path real = descriptor_path(folder);
  for (const auto& part : real.lexically_relative(root)) {
    if (part == ".git") return true;
  }
  return false;
}

}  // namespace

bool is_confined_relative_path(std::string_view path, bool allow_current_folder) {
  if (trim_unicode_space(path).empty()) return false;
  // The blank check above makes front() valid.
  if (path.front() == '/' || path.front() == '\\') return false;
  std::vector<std::string_view> parts = split(path, "/\\");
  if (is_drive(parts.front())) return false;
  for (std::string_view part : parts) {
    if (part == ".." || part == ".git") return false;
    if (part == "." && !allow_current_folder) return false;
  }
  return true;
}

Result<UniqueFd> open_worktree_folder(const std::filesystem::path& worktree) {
  UniqueFd folder(::open(worktree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(io_error(errno));
  return folder;
}

ConfinedOpen open_confined_parent(int worktree, std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::string_view part : split(path, "/")) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  ConfinedOpen opened;
  // "src/./lib/a.txt" opens "./src/lib" and leaves "a.txt" as the name, which is not looked up
  // here. A single name opens the worktree folder itself through ".".
  std::string folder_path = ".";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder_path.append("/").append(parts[i]);
  UniqueFd folder(openat2_beneath(worktree, folder_path.c_str(), O_PATH | O_DIRECTORY));
  if (!folder.valid()) {
    opened.error = errno;
    return opened;
  }
  if (in_git_folder(worktree, folder.get())) {
    opened.error = EXDEV;
    return opened;
  }
  opened.parent.folder = std::move(folder);
  if (!parts.empty()) opened.parent.name = std::string(parts.back());
  return opened;
}

UniqueFd open_confined(int worktree, std::string_view path, int flags) {
  // The prefix makes "/x" resolve beneath the folder and an empty path name the folder itself.
  std::string relative = "./";
  relative.append(path);
  UniqueFd entry(openat2_beneath(worktree, relative.c_str(), flags));
  if (entry.valid() && in_git_folder(worktree, entry.get())) {
    errno = EXDEV;
    return {};
  }
  return entry;
}

std::filesystem::path descriptor_path(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
}

AppError io_error(int error_number) { return AppError::git_failed(os_error_text(error_number)); }

}  // namespace vellumark
