/*
 * Replaces a file's content through a temp file and a rename, keeping the mode of the file that
 * was there. The public functions all end in replace_with and differ in where the temp file goes
 * and whether the data is flushed to disk. Content arrives through a callback that pushes pieces
 * into a sink, and a single error number carries the first failure from step to step.
 */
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
  // canonical fails on a path that does not exist; the error code form reports that without
  // throwing.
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
  return 0;
}

std::filesystem::path default_temp_base(const std::filesystem::path& file) {
  // The link is resolved first, so the temp file lands beside the real file: a rename cannot cross
  // file systems, and a link may lead to another one.
  std::filesystem::path temp_base = resolved_target(file);
  temp_base += ".tmp";
  return temp_base;
}

enum class Flush { to_disk, to_cache };

std::expected<void, std::string> replace_with(const std::filesystem::path& file,
                                              const std::function<void(const PieceSink&)>& write,
                                              const std::filesystem::path& temp_base, Flush flush) {
  std::filesystem::path target = resolved_target(file);
  struct stat existing {};
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100600
  // becomes 0600.
  mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : kNewFileMode;
  std::string temp = temp_base.native() + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly; fchmod is not
  // subject to the umask.
  int failed = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (failed == 0) {
    write([&](std::string_view piece) {
      // The producer is not told of a failure. It runs to its end while later pieces are dropped,
      // and the first error number stays.
      if (failed == 0) failed = write_whole(fd, piece);
    });
  }
  if (failed == 0 && flush == Flush::to_disk && ::fsync(fd) != 0) failed = errno;
  // The descriptor is closed even after a failure, but its error does not replace an earlier one.
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && ::rename(temp.c_str(), target.c_str()) != 0) failed = errno;
  if (failed != 0) {
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(failed));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes) {
  return replace_file_contents(file, bytes, default_temp_base(file));
}

std::expected<void, std::string> replace_file_contents(const std::filesystem::path& file,
                                                       std::string_view bytes,
                                                       const std::filesystem::path& temp_base) {
  // The whole content goes through the sink as a single piece.
  return replace_with(
      file, [&](const PieceSink& put) { put(bytes); }, temp_base, Flush::to_disk);
}

std::expected<void, std::string> replace_cache_file(
    const std::filesystem::path& file, const std::function<void(const PieceSink& put)>& write) {
  return replace_with(file, write, default_temp_base(file), Flush::to_cache);
}

}  // namespace vellumark
