/*
 * Loops over read and write until the work is done, since one call may move fewer bytes than
 * asked. A call cut short by a signal is repeated; another failure ends the loop with its errno,
 * and bytes read so far are dropped.
 */
#include "platform/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace vellumark::platform {

std::expected<std::string, int> read_descriptor(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::expected<void, int> write_descriptor(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(errno);
    // A write that takes nothing sets no errno, so EIO stands in and the loop cannot spin forever.
    if (put == 0) return std::unexpected(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

}  // namespace vellumark::platform
