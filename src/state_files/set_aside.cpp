/*
 * Moves a file that cannot be used to a free name beside it and builds the diagnostics record of
 * such a move. Candidate names are tried in order, and the rename itself reports whether a name is
 * taken, so an earlier set-aside file is not overwritten. Recording is a separate call, left to
 * whoever holds the note.
 */
#include "state_files/set_aside.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <ctime>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "errors/os_error.h"
#include "state_files/state_file_lock.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Attempts run from 0 to this number inclusive: the plain name, the stamped name, then the
// suffixes "-2" to "-100".
constexpr int kSameSecondTries = 100;

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  // The stamp is 16 characters long, as in "20240102T030405Z", so it fits the buffer.
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Renames without replacing: 0, or the error number (EEXIST when the name is taken).
int rename_keeping_target(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The flag makes the test for a taken name and the rename one step in the kernel.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the lock the caller holds keeps the test and the rename
  // together for every writer of ours.
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as taken. A failed lookup
  // gives another type than not_found and counts as taken too.
  if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
    return EEXIST;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::expected<std::filesystem::path, std::string> set_aside_corrupt_file(
    const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
  std::filesystem::path first = file;
  first += ".corrupt";
  std::string stamped = first.native() + "-" + utc_stamp(now);
  for (int attempt = 0; attempt <= kSameSecondTries; ++attempt) {
    std::filesystem::path aside = attempt == 0   ? first.native()
                                  : attempt == 1 ? stamped
                                                 : fmt::format("{}-{}", stamped, attempt);
    int failed = rename_keeping_target(file, aside);
    if (failed == 0) return aside;
    // EEXIST alone leads to the next name; any other error ends the search and is reported.
    if (failed != EEXIST) return std::unexpected(state_file_error(file, os_error_text(failed)));
  }
  return std::unexpected(state_file_error(file, "every name to set it aside is taken"));
}

void record_set_aside(const SetAsideNote& note) {
  record_app_diagnostic(
      "state_file_corrupt",
      fmt::format("file={} moved_to={} reason={}", text::to_utf8_lossy(note.file.native()),
                  text::to_utf8_lossy(note.moved_to.native()), note.reason));
}

}  // namespace vellumark
