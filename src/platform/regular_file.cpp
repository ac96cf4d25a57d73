/*
 * Opens a path and keeps the descriptor only if fstat finds a regular file behind it, then reads
 * byte ranges with pread, which neither uses nor moves the descriptor's file position.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumark::platform {

std::optional<RegularFile> open_regular_file(const std::filesystem::path& file) {
  RegularFile opened{UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))};
  struct stat status {};
  if (!opened.descriptor.valid() || ::fstat(opened.descriptor.get(), &status) != 0 ||
      !S_ISREG(status.st_mode))
    return std::nullopt;
  opened.length = static_cast<std::uint64_t>(status.st_size);
  return opened;
}

bool read_at(const RegularFile& file, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    const ssize_t read = ::pread(file.descriptor.get(), bytes, size, static_cast<off_t>(offset));
    // Zero means the file ended before `size` bytes came; `into` may then be partly filled.
    if (read <= 0) return false;
    bytes += read;
    size -= static_cast<std::size_t>(read);
    offset += static_cast<std::uint64_t>(read);
  }
  return true;
}

}  // namespace vellumark::platform
