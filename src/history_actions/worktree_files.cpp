/*
 * Reads, writes and removes single files below a working-tree root without following links inside
 * it. A path is first checked, then split at its slashes, and the folders are opened one from
 * another by descriptor, so a link in place of a folder stops the walk. Reads look at the last
 * component itself and return a link's target as its content. Writes build a temporary file or
 * link in the same folder and rename it over the name. Failures of system calls are passed on
 * through errno, which has to be read before another call can change it.
 */
#include "history_actions/worktree_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "errors/os_error.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using platform::UniqueFd;

// Splits at each slash and keeps empty parts: "a//b" gives "a", "" and "b", and an empty path
// gives one empty part. The result therefore has at least one element, which the calls of back()
// rely on.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    // For the last part `slash` is npos; the count is then larger than what remains, and substr
    // stops at the end.
    parts.emplace_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

AppError io_failure(std::string_view what, int error_number) {
  return AppError::git_failed(fmt::format("{}: {}", what, os_error_text(error_number)));
}

UniqueFd open_root(const std::filesystem::path& root) {
  // The root itself may be reached through a link; O_NOFOLLOW applies only to the folders below
  // it.
  return UniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd open_folder(int parent, const std::string& name) {
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder that holds the path's last component. None, with errno set, when a folder on the
// way is missing, is a link or is no folder; with `create`, missing folders are made.
UniqueFd open_parent(const std::filesystem::path& root, const std::vector<std::string>& parts,
                     bool create) {
  UniqueFd folder = open_root(root);
  // The last part is left out: for "a/b/c" the loop opens "a" and then "b", and for "c" the root
  // itself is returned.
  for (std::size_t i = 0; folder.valid() && i + 1 < parts.size(); ++i) {
    UniqueFd next = open_folder(folder.get(), parts[i]);
    if (!next.valid() && errno == ENOENT && create) {
      // EEXIST is accepted because another process may have made the folder since the open failed.
      // The open that follows decides whether it is usable.
      if (::mkdirat(folder.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return {};
      next = open_folder(folder.get(), parts[i]);
    }
    folder = std::move(next);
  }
  return folder;
}

// At most `limit` bytes of the file.
Result<std::string> read_all(int fd, std::size_t limit) {
  auto bytes = platform::read_descriptor(fd, limit);
  if (!bytes) return std::unexpected(io_failure("could not read working-tree file", bytes.error()));
  return std::move(*bytes);
}

// A fresh name beside the target, for the file or link that is then renamed over it.
std::string temporary_name(const std::string& name, int attempt) {
  return fmt::format(".{}.vellumark-{}-{}", name.substr(0, 64), ::getpid(), attempt);
}

// Puts the state under a temporary name first and then renames it, so the old file stays whole
// until the new one is complete.
Result<void> place(int folder, const std::string& name, const FileSnapshot& state) {
  const std::string& content = state.content ? *state.content : std::string();
  for (int attempt = 0;; ++attempt) {
    std::string temporary = temporary_name(name, attempt);
    if (state.mode == "120000") {
      if (::symlinkat(content.c_str(), folder, temporary.c_str()) != 0) {
        // A name already taken leads to the next number. Attempts 0 to 99 may go on like this;
        // attempt 100 reports the error.
        if (errno == EEXIST && attempt < 100) continue;
        return std::unexpected(io_failure("could not write working-tree file", errno));
      }
    } else {
      // The umask narrows these bits: with 022, 0777 becomes 0755 and 0666 becomes 0644.
      mode_t mode = state.mode == "100755" ? 0777 : 0666;
      UniqueFd file(::openat(folder, temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!file.valid()) {
        if (errno == EEXIST && attempt < 100) continue;
        return std::unexpected(io_failure("could not write working-tree file", errno));
      }
      if (auto put = platform::write_descriptor(file.get(), content); !put) {
        int error = put.error();
        ::unlinkat(folder, temporary.c_str(), 0);
        return std::unexpected(io_failure("could not write working-tree file", error));
      }
    }
    // The rename replaces a file or a link of that name; an existing link is itself replaced and
    // its target left alone.
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
      // Saved first, because the cleanup below may set errno again.
      int error = errno;
      ::unlinkat(folder, temporary.c_str(), 0);
      return std::unexpected(io_failure("could not write working-tree file", error));
    }
    return {};
  }
}

}  // namespace

// Refuses a path that could leave the root or reach into the git folder. "/x", "x/" and "a//b"
// fail through their empty part and "a/../b" through "..", while ".gitignore" passes because parts
// are compared whole.
Result<void> check_worktree_path(std::string_view path) {
  bool fine = !path.empty() && path.find('\0') == std::string_view::npos;
  if (fine) {
    for (const std::string& part : components(path)) {
      if (part.empty() || part == "." || part == ".." || part == ".git") fine = false;
    }
  }
  if (fine) return {};
  return std::unexpected(AppError::refused(
      fmt::format("path is not a file of the working tree: {}", text::to_utf8_lossy(path))));
}

// Reports in two ways: a missing path or an unsuitable kind of file comes back as a value with
// `error` set, while a path that is refused or a read that fails is an error of the Result.
Result<WorktreeFileRead> read_worktree_file_prefix(const std::filesystem::path& root,
                                                   std::string_view path, std::size_t limit) {
  VM_TRY(check_worktree_path(path));
  std::vector<std::string> parts = components(path);
  WorktreeFileRead read;
  UniqueFd folder = open_parent(root, parts, false);
  if (!folder.valid()) {
    read.error = errno;
    return read;
  }
  const std::string& name = parts.back();
  struct stat info {};
  if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    read.error = errno;
    return read;
  }
  // The size is that of the whole file, even where `limit` cuts the bytes short.
  read.size = static_cast<std::uint64_t>(info.st_size);
  read.executable = (info.st_mode & S_IXUSR) != 0;
  if (S_ISLNK(info.st_mode)) {
    read.link = true;
    // One byte more than the reported length lets a full read be told from a cut one. For a target
    // of 5 bytes the buffer has 6, and getting 5 proves that nothing is missing; a filled buffer
    // is doubled and read again.
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    for (;;) {
      ssize_t got = ::readlinkat(folder.get(), name.c_str(), target.data(), target.size());
      if (got < 0) return std::unexpected(io_failure("could not read working-tree file", errno));
      if (static_cast<std::size_t>(got) < target.size()) {
        target.resize(static_cast<std::size_t>(got));
        read.size = target.size();
        read.bytes = std::move(target);
        return read;
      }
      target.resize(target.size() * 2);
    }
  }
  if (!S_ISREG(info.st_mode)) {
    // Folders and special files such as pipes get an error code of their own, by which
    // read_worktree_file tells them from an absent file.
    read.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return read;
  }
  // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since the check
  // above.
  UniqueFd file(
      ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return std::unexpected(io_failure("could not read working-tree file", errno));
  read.bytes = VM_TRY(read_all(file.get(), limit));
  return read;
}

Result<SideState> read_worktree_file(const std::filesystem::path& root, std::string_view path) {
  WorktreeFileRead read =
      VM_TRY(read_worktree_file_prefix(root, path, std::numeric_limits<std::size_t>::max()));
  // Something is there but cannot be held as a snapshot, so this must not pass for an absent file.
  if (read.error == EISDIR || read.error == EINVAL)
    return std::unexpected(io_failure("could not read working-tree file", read.error));
  if (read.error != 0) return SideState();
  if (read.link) return SideState(file_snapshot(std::move(read.bytes), "120000"));
  // Of the permissions only the owner's execute bit counts, matching the two modes git has for
  // regular files.
  return SideState(file_snapshot(std::move(read.bytes), read.executable ? "100755" : "100644"));
}

Result<void> write_worktree_file(const std::filesystem::path& root, std::string_view path,
                                 const SideState& state) {
  VM_TRY(check_worktree_path(path));
  std::vector<std::string> parts = components(path);
  const std::string& name = parts.back();
  // An empty state asks for removal. A file or parent folder that is already missing counts as
  // done, and folders left empty are kept.
  if (!state) {
    UniqueFd folder = open_parent(root, parts, false);
    if (!folder.valid()) return {};
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
      return std::unexpected(io_failure("could not remove working-tree file", errno));
    }
    return {};
  }
  // A file to be written may lie in folders that have since been removed, so these are made again.
  UniqueFd folder = open_parent(root, parts, true);
  if (!folder.valid())
    return std::unexpected(io_failure("could not create parent directory", errno));
  return place(folder.get(), name, *state);
}

}  // namespace vellumark
