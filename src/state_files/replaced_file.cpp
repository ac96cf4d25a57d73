#include "state_files/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "errors/os_error.h"

namespace vellumark {
namespace {

// Mode of a file that is created anew.
constexpr mode_t kNewFileMode = 0644;

// The file a link leads to; the path itself when it is no link or leads nowhere yet.
std::filesystem::path resolved_target(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(file, error);
  return error ? file : target;
}

int write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes) {
  std::filesystem::path target = resolved_target(file);
  std::filesystem::path temp_base = target;
  temp_base += ".tmp";
  return replace_file_contents(file, bytes, temp_base);
}

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes,
                                                       const std::filesystem::path& temp_base) {
  std::filesystem::path target = resolved_target(file);
  struct stat existing {};
  mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : kNewFileMode;
  std::string temp = temp_base.native() + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  int failed = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (failed == 0) failed = write_whole(fd, bytes);
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failed = errno;
  if (failed != 0) {
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(failed));
  }
  return {};
}

}  // namespace vellumark
