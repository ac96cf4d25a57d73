#include "git_command/operation_log.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "errors/os_error.h"
#include "git_command/git_command_line.h"
#include "state_files/atomic_file.h"
#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

void report_write_failure(std::string_view what, const std::string& error) {
  std::string line = std::string(what) + error + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The whole file, or the reader's message (also for text that is not UTF-8).
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(os_error_text(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::unexpected(os_error_text(errno));
  std::string text = bytes.str();
  if (!text::is_valid_utf8(text)) return std::unexpected("stream did not contain valid UTF-8");
  return text;
}

// An argument longer than this (a commit message, a pasted path) is shown cut, with what was
// left out counted: the log is read by people.
constexpr std::size_t kShownArgumentBytes = 512;

std::string command_text(const std::vector<std::string>& arguments) {
  std::vector<std::string> shown;
  shown.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    if (argument.size() <= kShownArgumentBytes) {
      shown.push_back(argument);
      continue;
    }
    std::size_t cut = text::utf8_boundary_at_or_before(argument, kShownArgumentBytes);
    shown.push_back(argument.substr(0, cut) + "… (" + std::to_string(argument.size() - cut) +
                    " more bytes)");
  }
  return text::redact_url_credentials(format_git_command_line(shown));
}

}  // namespace

std::string stored_operation_output(std::string_view text) {
  std::string redacted = text::redact_url_credentials(text);
  if (redacted.size() <= kOperationOutputHeadBytes + kOperationOutputTailBytes) return redacted;
  std::string_view all(redacted);
  std::size_t head_end = text::utf8_boundary_at_or_before(all, kOperationOutputHeadBytes);
  std::size_t tail_start = all.size() - kOperationOutputTailBytes;
  while (tail_start < all.size() && (static_cast<unsigned char>(all[tail_start]) & 0xC0) == 0x80) {
    ++tail_start;
  }
  return fmt::format("{}\n... {} bytes of output omitted ...\n{}", all.substr(0, head_end),
                     tail_start - head_end, all.substr(tail_start));
}

std::string repository_text(const std::filesystem::path& repository) {
  return text::to_utf8_lossy(repository.native());
}

GitOperationLog::GitOperationLog(Clock clock) : clock_(std::move(clock)) {}

GitOperationLog::~GitOperationLog() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

GitOperationLog& GitOperationLog::process() {
  static GitOperationLog log;
  return log;
}

std::uint64_t GitOperationLog::system_clock_milliseconds() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

std::expected<void, std::string> GitOperationLog::persist(
    const std::filesystem::path& file, const std::deque<GitOperationLogEntry>& entries) {
  if (!file.has_parent_path()) return std::unexpected("operation log path has no parent directory");
  std::vector<GitOperationLogEntry> copy(entries.begin(), entries.end());
  return write_file_atomically(file, sibling_temp_path(file), serialize_operation_log(copy));
}

void GitOperationLog::schedule_write(std::string_view failure_prefix) {
  ++change_count_;
  failure_prefix_ = failure_prefix;
  if (!writer_.joinable()) writer_ = std::thread([this] { run_writer(); });
  changed_.notify_one();
}

void GitOperationLog::run_writer() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || change_count_ > written_count_; });
    if (change_count_ <= written_count_) return;  // stopping, and everything is written
    guard.unlock();
    std::lock_guard file(file_lock_);
    guard.lock();
    if (!store_ || change_count_ <= written_count_) continue;  // a clear wrote it meanwhile
    std::uint64_t target = change_count_;
    std::string_view prefix = failure_prefix_;
    std::filesystem::path path = store_->file;
    std::deque<GitOperationLogEntry> snapshot = store_->entries;
    guard.unlock();
    auto result = persist(path, snapshot);
    if (!result) report_write_failure(prefix, result.error());
    guard.lock();
    written_count_ = std::max(written_count_, target);
    written_.notify_all();
  }
}

void GitOperationLog::flush() {
  std::unique_lock guard(lock_);
  written_.wait(guard, [&] { return written_count_ >= change_count_; });
}

void GitOperationLog::trim(Store& store, std::string_view repository) {
  std::size_t count = 0;
  for (const GitOperationLogEntry& entry : store.entries) {
    if (entry.repository_path == repository) ++count;
  }
  for (auto at = store.entries.begin(); count > kOperationLogEntriesPerRepository;) {
    if (at->repository_path == repository) {
      at = store.entries.erase(at);
      --count;
    } else {
      ++at;
    }
  }
}

GitOperationLogEntry& GitOperationLog::add(Store& store, std::string_view repository,
                                           const std::vector<std::string>& arguments,
                                           bool automatic) {
  GitOperationLogEntry entry;
  entry.id = store.next_id;
  if (store.next_id != std::numeric_limits<std::uint64_t>::max()) ++store.next_id;
  entry.repository_path = std::string(repository);
  entry.command = command_text(arguments);
  entry.finished_at = clock_();
  entry.automatic = automatic;
  store.entries.push_back(std::move(entry));
  std::uint64_t id = store.entries.back().id;
  trim(store, repository);
  // The new entry is the repository's newest, so the cap never removes it.
  return *find(store, id, repository);
}

GitOperationLogEntry* GitOperationLog::find(Store& store, std::uint64_t id,
                                            std::string_view repository) {
  for (GitOperationLogEntry& entry : store.entries) {
    if (entry.id == id && entry.repository_path == repository) return &entry;
  }
  return nullptr;
}

std::optional<std::uint64_t> GitOperationLog::begin(std::string_view repository,
                                                    const std::vector<std::string>& arguments,
                                                    bool automatic) {
  std::lock_guard guard(lock_);
  if (!store_) return std::nullopt;
  std::uint64_t id = add(*store_, repository, arguments, automatic).id;
  schedule_write("could not persist pending Git operation log: ");
  return id;
}

void GitOperationLog::append(std::string_view repository, const std::vector<std::string>& arguments,
                             bool succeeded, std::string_view output, bool automatic) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry& entry = add(*store_, repository, arguments, automatic);
  entry.succeeded = succeeded;
  entry.output = stored_operation_output(output);
  entry.completed = true;
  schedule_write("could not persist Git operation log: ");
}

void GitOperationLog::update_progress(std::uint64_t id, std::string_view repository,
                                      std::string_view text) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry* entry = find(*store_, id, repository);
  if (entry == nullptr || entry->completed) return;
  entry->output = stored_operation_output(text);
  entry->finished_at = clock_();
  schedule_write("could not update pending Git operation output: ");
}

void GitOperationLog::finish(std::uint64_t id, std::string_view repository, bool succeeded,
                             std::string_view output) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry* entry = find(*store_, id, repository);
  if (entry == nullptr) return;
  entry->succeeded = succeeded;
  entry->output = stored_operation_output(output);
  entry->finished_at = clock_();
  entry->completed = true;
  schedule_write("could not update Git operation log: ");
}

std::vector<GitOperationLogEntry> GitOperationLog::read(std::string_view repository) {
  std::lock_guard guard(lock_);
  std::vector<GitOperationLogEntry> entries;
  if (!store_) return entries;
  for (const GitOperationLogEntry& entry : store_->entries) {
    if (entry.repository_path == repository) entries.push_back(entry);
  }
  return entries;
}

std::expected<void, std::string> GitOperationLog::clear(std::string_view repository) {
  std::lock_guard file(file_lock_);
  std::unique_lock guard(lock_);
  if (!store_) return {};
  std::erase_if(store_->entries, [&](const GitOperationLogEntry& entry) {
    return entry.repository_path == repository;
  });
  std::uint64_t target = ++change_count_;
  std::filesystem::path path = store_->file;
  std::deque<GitOperationLogEntry> snapshot = store_->entries;
  guard.unlock();
  auto result = persist(path, snapshot);
  guard.lock();
  written_count_ = std::max(written_count_, target);
  written_.notify_all();
  return result;
}

std::expected<void, std::string> GitOperationLog::load(const std::filesystem::path& file) {
  Store store;
  store.file = file;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    auto text = read_text_file(file);
    auto parsed =
        text ? parse_operation_log(*text)
             : std::expected<PersistedOperationLog, std::string>(std::unexpected(text.error()));
    if (!parsed) {
      auto aside = set_aside_corrupt_file(file);
      if (!aside) {
        return std::unexpected(fmt::format("could not set aside unreadable {}: {}",
                                           text::to_utf8_lossy(file.native()), aside.error()));
      }
      record_app_diagnostic(
          "state_file_corrupt",
          fmt::format("file={} moved_to={} reason={}", text::to_utf8_lossy(file.native()),
                      text::to_utf8_lossy(aside->native()), parsed.error()));
    } else {
      bool closed_any = false;
      std::uint64_t largest = 0;
      for (GitOperationLogEntry& entry : parsed->entries) {
        largest = std::max(largest, entry.id);
        if (entry.completed) continue;
        entry.completed = true;
        entry.succeeded = false;
        if (!entry.output.empty() && entry.output.back() != '\n') entry.output += '\n';
        entry.output += kInterruptedByRestart;
        closed_any = true;
      }
      store.entries.assign(parsed->entries.begin(), parsed->entries.end());
      if (!store.entries.empty()) {
        store.next_id =
            largest == std::numeric_limits<std::uint64_t>::max() ? largest : largest + 1;
      }
      if (closed_any) {
        if (auto written = persist(store.file, store.entries); !written) {
          return std::unexpected(written.error());
        }
      }
    }
  }
  std::lock_guard file_guard(file_lock_);
  std::lock_guard guard(lock_);
  store_ = std::move(store);
  written_count_ = change_count_;
  written_.notify_all();
  return {};
}

std::expected<void, std::string> load_git_operation_log(const std::filesystem::path& file) {
  return GitOperationLog::process().load(file);
}

std::optional<std::uint64_t> begin_git_operation_log_entry(
    const std::filesystem::path& repository, const std::vector<std::string>& arguments,
    bool automatic) {
  return GitOperationLog::process().begin(repository_text(repository), arguments, automatic);
}

void update_git_operation_progress(std::uint64_t id, const std::filesystem::path& repository,
                                   std::string_view text) {
  GitOperationLog::process().update_progress(id, repository_text(repository), text);
}

void finish_git_operation_log_entry(std::uint64_t id, const std::filesystem::path& repository,
                                    bool succeeded, std::string_view output) {
  GitOperationLog::process().finish(id, repository_text(repository), succeeded, output);
}

void append_git_operation_log_entry(const std::filesystem::path& repository,
                                    const std::vector<std::string>& arguments, bool succeeded,
                                    std::string_view output, bool automatic) {
  GitOperationLog::process().append(repository_text(repository), arguments, succeeded, output,
                                    automatic);
}

std::vector<GitOperationLogEntry> read_git_operation_log(const std::filesystem::path& repository) {
  return GitOperationLog::process().read(repository_text(repository));
}

std::expected<void, std::string> clear_repository_operation_log(
    const std::filesystem::path& repository) {
  return GitOperationLog::process().clear(repository_text(repository));
}

void flush_git_operation_log() { GitOperationLog::process().flush(); }

}  // namespace vellumark
