/*
 * Keeps an optional append-only log whose switch is a small file in the data folder. init reads
 * that file and fixes the log folder; until then records are dropped and the switch changes in
 * memory only. Each record is formatted, cut to size and appended under a lock, after the log is
 * rotated if it has grown too large. File errors end the work quietly. A separate process-wide
 * switch for slow git commands is stored at the end and is not tied to the log's own.
 */
#include "diagnostics/diagnostics_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "lib/set_once.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kFlagFileName = "app-diagnostics-enabled";
constexpr std::string_view kLogFileName = "app-diagnostics.log";
constexpr std::string_view kTruncatedMark = " [truncated]";

// A missing or unreadable file counts as off; only the exact word "true", with blanks around it
// allowed, turns the log on.
bool flag_file_says_true(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string content;
  char buffer[256];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > 4096) break;  // no sensible flag file is this long
  }
  ::close(fd);
  if (!text::is_valid_utf8(content)) return false;
  auto is_blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  std::size_t begin = 0, end = content.size();
  while (begin < end && is_blank(content[begin])) ++begin;
  while (end > begin && is_blank(content[end - 1])) --end;
  return std::string_view(content).substr(begin, end - begin) == "true";
}

// Days since 1970-01-01 to a proleptic Gregorian civil date.
void civil_from_days(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day) {
  // Moves day 0 to 0000-03-01, so the leap day comes last in each counted year. Day 0 of 1970
  // becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 from March, month index
  // 10, hence 1 January 1970.
  days += 719468;
  // Rounds down for negative days too, where plain division would round towards zero.
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  auto doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so 10 and 11 are January and February of the next civil year.
  unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = y + (*month <= 2 ? 1 : 0);
}

bool append_all(int fd, std::string_view bytes) {
  // A write may take only part of the bytes or be interrupted by a signal; both continue with what
  // is left.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

DiagnosticsLog& DiagnosticsLog::process() {
  static DiagnosticsLog log;
  return log;
}

bool command_line_has_verbose_flag(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-v") return true;
  }
  return false;
}

void DiagnosticsLog::init(const std::filesystem::path& data_dir, bool verbose) {
  // The flag file lies in the data folder itself and the log one level below, which is why
  // set_enabled goes through the parent path.
  log_dir_.set(data_dir / "logs");
  verbose_ = verbose;
  enabled_ = flag_file_says_true(data_dir / kFlagFileName) || verbose;
}

std::string format_diagnostic_line(std::int64_t unix_seconds, std::string_view kind,
                                   std::string_view detail) {
  // A time before 1970 is written as the epoch, which keeps the remainder below from going
  // negative.
  if (unix_seconds < 0) unix_seconds = 0;
  std::int64_t days = unix_seconds / 86400;
  std::int64_t rest = unix_seconds % 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, &year, &month, &day);
  std::string line = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z {} {}", year, month, day,
                                 rest / 3600, rest / 60 % 60, rest % 60, kind, detail);
  // The 12-byte mark is counted in, so the cut falls at byte 16372 or a little before, never
  // inside a UTF-8 character.
  if (line.size() > kDiagnosticsMaxLineBytes) {
    std::size_t cut =
        text::utf8_boundary_at_or_before(line, kDiagnosticsMaxLineBytes - kTruncatedMark.size());
    line.resize(cut);
    line.append(kTruncatedMark);
  }
  return line;
}

void DiagnosticsLog::record(std::string_view kind, std::string_view detail) {
  if (!enabled()) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  record_at(std::chrono::duration_cast<std::chrono::seconds>(now).count(), kind, detail);
}

void DiagnosticsLog::record_at(std::int64_t unix_seconds, std::string_view kind,
                               std::string_view detail) {
  // Checked here as well because record_at can be called directly.
  if (!enabled()) return;
  const std::filesystem::path* dir = log_dir_.get();
  if (dir == nullptr) return;
  std::error_code ignored;
  std::filesystem::create_directories(*dir, ignored);
  // Whether the folder exists now decides, not the result of creating it.
  if (!std::filesystem::is_directory(*dir, ignored)) return;

  // Covers the size check, rotation and append together, so two threads can't both rotate and lose
  // the older log.
  std::lock_guard guard(lock_);
  std::filesystem::path log = *dir / kLogFileName;
  std::error_code size_error;
  auto size = std::filesystem::file_size(log, size_error);
  // The size is tested before the append, so a log one byte under the limit still takes a full
  // line. One older log is kept; if the rename fails, records go on in the current file.
  if (!size_error && size >= kDiagnosticsRotationBytes) {
    std::filesystem::path previous = log;
    previous += ".1";
    std::filesystem::remove(previous, ignored);
    std::filesystem::rename(log, previous, ignored);
  }
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line = format_diagnostic_line(unix_seconds, kind, detail);
  // Added before the write so that the line and its end normally go out in one append.
  line.push_back('\n');
  append_all(fd, line);
  ::close(fd);
}

namespace {

// Another process may read the flag at any moment: it is replaced by a rename, never truncated
// in place. The state-file layer builds on this log, so the few lines are its own.
void write_flag_file(const std::filesystem::path& flag, std::string_view value) {
  // The temporary file sits beside the flag because a rename replaces a file atomically only
  // within one file system.
  std::string temp = flag.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return;
  // Synced before the rename, so a crash should not leave the new name on unwritten content.
  bool written = append_all(fd, value) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temp.c_str(), flag.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

bool DiagnosticsLog::set_enabled(bool enabled) {
  if (const std::filesystem::path* dir = log_dir_.get()) {
    std::error_code ignored;
    std::filesystem::create_directories(*dir, ignored);
    write_flag_file(dir->parent_path() / kFlagFileName, enabled ? "true" : "false");
  }
  bool verbose = verbose_.load();
  // With "-v", switching off saves "false" for the next start, but logging stays on in this run.
  enabled_ = enabled || verbose;
  return verbose;
}

// The file itself may not exist yet; it is created by the first record written.
std::optional<std::filesystem::path> DiagnosticsLog::log_path() const {
  const std::filesystem::path* dir = log_dir_.get();
  if (dir == nullptr) return std::nullopt;
  return *dir / kLogFileName;
}

}  // namespace vellumark

namespace vellumark {
namespace {
std::atomic<bool> g_slow_git_command_logging{false};
}  // namespace

void set_slow_git_command_logging(bool on) { g_slow_git_command_logging = on; }
bool slow_git_command_logging() { return g_slow_git_command_logging.load(); }

}  // namespace vellumark
