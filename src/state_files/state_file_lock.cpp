#include "state_files/state_file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errors/os_error.h"
#include "state_files/set_aside.h"
#include "text/utf8.h"

namespace vellumark {

std::filesystem::path state_lock_path(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

std::string state_file_error(const std::filesystem::path& path, std::string_view what) {
  return text::to_utf8_lossy(path.native()) + ": " + std::string(what);
}

namespace {

struct LockOpenFailure {
  std::string reason;
  // Something that is no lock file stands at the name: a folder, a symbolic link (refused by
  // O_NOFOLLOW), a socket, a pipe or a device.
  bool blocked = false;
};

std::expected<int, LockOpenFailure> open_lock_file(const std::filesystem::path& lock_path) {
  // Not blocking: a pipe at the name must not hold the open until a writer comes.
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    int error = errno;
    return std::unexpected(
        LockOpenFailure{os_error_text(error), error == EISDIR || error == ELOOP || error == ENXIO});
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(LockOpenFailure{"not a regular file", true});
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::expected<int, std::string> open_state_lock_file(const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return std::unexpected(state_file_error(file, os_error_text(error)));
  }
  std::filesystem::path lock_path = state_lock_path(file);
  std::expected<int, LockOpenFailure> opened = open_lock_file(lock_path);
  // Another process may set the same blocker aside at the same moment: its lock file is then
  // there by the next attempt.
  for (int attempt = 0; attempt < 3 && !opened && opened.error().blocked; ++attempt) {
    auto aside = set_aside_corrupt_file(lock_path);
    std::error_code ignored;
    if (!aside && std::filesystem::symlink_status(lock_path, ignored).type() !=
                      std::filesystem::file_type::not_found) {
      return std::unexpected(state_file_error(
          lock_path, opened.error().reason + "; it could not be set aside: " + aside.error()));
    }
    if (aside) record_set_aside(SetAsideNote{lock_path, std::move(*aside), opened.error().reason});
    opened = open_lock_file(lock_path);
  }
  if (!opened) return std::unexpected(state_file_error(lock_path, opened.error().reason));
  return *opened;
}

std::expected<StateFileLock, std::string> StateFileLock::acquire(
    const std::filesystem::path& file) {
  std::expected<int, std::string> opened = open_state_lock_file(file);
  if (!opened) return std::unexpected(std::move(opened.error()));
  int fd = *opened;
  std::filesystem::path lock_path = state_lock_path(file);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
    if (errno == EINTR) continue;
    int saved = errno;
    ::close(fd);
    return std::unexpected(state_file_error(lock_path, os_error_text(saved)));
  }
  return StateFileLock(file, fd);
}

StateFileLock::StateFileLock(StateFileLock&& other) noexcept
    : file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)) {}

StateFileLock::~StateFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file lets go of the lock
}

}  // namespace vellumark
