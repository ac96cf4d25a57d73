/*
 * Reads a whole state file into memory, keeping "nothing there" (an empty optional) apart from
 * "there but unreadable" (an error), since callers set the second kind aside.
 */
#include "state_files/state_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/os_error.h"

namespace vellumark {

std::expected<std::optional<std::string>, std::string> read_state_file(
    const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return std::unexpected(os_error_text(EISDIR));
  // This is tested before the open because opening a pipe for reading would wait for a writer.
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the read error is saved first.
      int saved = errno;
      ::close(fd);
      return std::unexpected(os_error_text(saved));
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace vellumark
