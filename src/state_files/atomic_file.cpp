#include "state_files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "errors/os_error.h"

namespace vellumark {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       const std::filesystem::path& temp_path,
                                                       std::string_view bytes) {
  if (target.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return std::unexpected(os_error_text(error));
  }
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      return std::unexpected(os_error_text(saved));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    return std::unexpected(os_error_text(saved));
  }
  if (::close(fd) != 0) return std::unexpected(os_error_text(errno));
  if (::rename(temp_path.c_str(), target.c_str()) != 0)
    return std::unexpected(os_error_text(errno));
  return {};
}

std::filesystem::path sibling_temp_path(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  return temp;
}

std::expected<std::filesystem::path, std::string> set_aside_corrupt_file(
    const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".corrupt";
  if (::rename(file.c_str(), aside.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return aside;
}

}  // namespace vellumark
