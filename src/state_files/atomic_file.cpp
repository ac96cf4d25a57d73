/*
 * Replaces the content of a state file whose lock the caller holds. The target path is taken from
 * the lock object, so a write cannot be asked for without one. Leftover temp files are swept
 * first, then a fresh temp file is filled, flushed, closed and renamed over the target. A failure
 * in any step after the temp file exists skips the rename or reports it, and ends in one place
 * that unlinks the temp file.
 */
#include "state_files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "errors/os_error.h"

namespace vellumark {
namespace {

constexpr std::string_view kUniqueSuffix = "-XXXXXX";

// A name the temp files of `temp_name` take: the bare name of older versions, or the name
// with mkstemp's suffix.
bool is_temp_name(std::string_view entry, std::string_view temp_name) {
  if (!entry.starts_with(temp_name)) return false;
  std::string_view rest = entry.substr(temp_name.size());
  // With temp_name "a.json.tmp", the entry "a.json.tmp-Ab12Cd" leaves seven characters starting
  // with '-' and matches, while "a.json.tmp.bak" leaves four and is kept.
  return rest.empty() || (rest.size() == kUniqueSuffix.size() && rest.front() == '-');
}

void remove_stale_temp_files(const std::filesystem::path& folder, std::string_view temp_name) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  // The descriptor belongs to the listing, and closedir closes it too.
  int folder_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_temp_name(entry->d_name, temp_name)) continue;
    struct stat info {};
    // Only files: a folder in the way is somebody else's, and no temp name collides with it.
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(folder_fd, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    // A write may take fewer bytes than offered, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Flushing comes before the caller's rename: otherwise a crash could leave the new name on
  // content that never reached the disk.
  if (::fsync(fd) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

}  // namespace

std::filesystem::path sibling_temp_path(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  return temp;
}

std::expected<void, std::string> write_file_atomically(const StateFileLock& lock,
                                                       const std::filesystem::path& temp_base,
                                                       std::string_view bytes) {
  const std::filesystem::path& target = lock.file();
  // A bare file name has an empty parent path, which opendir could not open.
  std::filesystem::path folder = temp_base.has_parent_path() ? temp_base.parent_path() : ".";
  remove_stale_temp_files(folder, temp_base.filename().native());
  // mkostemp overwrites the X's in this string, so afterwards it holds the real name that rename
  // and unlink need.
  std::string temp = temp_base.native() + std::string(kUniqueSuffix);
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(state_file_error(target, os_error_text(errno)));
  auto written = write_all(fd, bytes);
  // A close error counts only when writing succeeded, so the first error is the one reported.
  if (::close(fd) != 0 && written) written = std::unexpected(os_error_text(errno));
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
    written = std::unexpected(os_error_text(errno));
  }
  if (!written) {
    ::unlink(temp.c_str());
    return std::unexpected(state_file_error(target, written.error()));
  }
  return {};
}

}  // namespace vellumark
