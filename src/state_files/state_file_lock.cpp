#include "state_files/state_file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errors/os_error.h"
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

std::expected<StateFileLock, std::string> StateFileLock::acquire(
    const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return std::unexpected(state_file_error(file, os_error_text(error)));
  }
  std::filesystem::path lock_path = state_lock_path(file);
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(state_file_error(lock_path, os_error_text(errno)));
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
