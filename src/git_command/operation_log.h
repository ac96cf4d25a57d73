#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "git_command/operation_log_file.h"
#include "git_command/operation_log_sharing.h"

namespace vellumark {
// The output an entry keeps: the first 16 KiB and the last 48 KiB of a longer text, with a
// line between them that says how much was left out. A progress text of a long clone or a
// hook that prints megabytes would otherwise be rewritten into the file every 250 ms.
inline constexpr std::size_t kOperationOutputHeadBytes = std::size_t{16} * 1024;
inline constexpr std::size_t kOperationOutputTailBytes = std::size_t{48} * 1024;

inline constexpr std::string_view kInterruptedByRestart =
    "Operation interrupted when Vellumark restarted.";

// The text kept as an entry's output: credentials in URLs masked, long texts cut as above.
std::string stored_operation_output(std::string_view text);

// The log of the git commands run on the user's repositories, kept in memory and written to
// its file (atomically) after every change. The writes happen on a writer thread of the log,
// which always writes the latest state and so folds a burst of changes into one write: no
// git run and no reader of the log ever waits for the disk. Clearing and loading write at
// once, as their callers need the outcome. Before load() installs the store every operation
// does nothing: no id, no entries, a clear that succeeds without writing.
//
// Other processes (a second window, the developer tool) may keep logs of the same file. Every
// write is a read-modify-write under the file's lock: what this process changed since its last
// write is merged by id into the file as it is then, and the result becomes this log's view,
// so that what the others wrote is never lost and shows here too. Ids are kept apart between
// the processes (OperationLogIds). A read first takes in the file when another process has
// replaced it.
class GitOperationLog {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds since 1970 (UTC)

  explicit GitOperationLog(Clock clock = system_clock_milliseconds);
  // Writes what is still unwritten, then stops the writer.
  ~GitOperationLog();
  GitOperationLog(const GitOperationLog&) = delete;
  GitOperationLog& operator=(const GitOperationLog&) = delete;

  // The process-wide log.
  static GitOperationLog& process();
  static std::uint64_t system_clock_milliseconds();

  // Reads the file (none: an empty log), closes the entries a previous run left pending (not
  // those of a process still running) and installs the store. A file that cannot be read is
  // moved aside to "{name}.corrupt" (or a later "{name}.corrupt-{time}") and the log starts
  // empty. A failure to set it aside or to write back the closed entries is printed, and the
  // log goes on in memory: a log that cannot be kept never stops the program. Only a path
  // without a folder is refused.
  std::expected<void, std::string> load(const std::filesystem::path& file);

  // A pending entry's id; none when the store is absent. A failed write still leaves the id
  // valid, so the operation stays cancellable.
  std::optional<std::uint64_t> begin(std::string_view repository,
                                     const std::vector<std::string>& arguments, bool automatic);
  void update_progress(std::uint64_t id, std::string_view repository, std::string_view text);
  void finish(std::uint64_t id, std::string_view repository, bool succeeded,
              std::string_view output);
  void append(std::string_view repository, const std::vector<std::string>& arguments,
              bool succeeded, std::string_view output, bool automatic);
  std::vector<GitOperationLogEntry> read(std::string_view repository);
  // Removes the repository's entries and writes the file before it answers.
  std::expected<void, std::string> clear(std::string_view repository);
  // Waits until the file holds every change made so far (or its write has failed).
  void flush();

 private:
  struct Store {
    std::filesystem::path file;
    std::deque<GitOperationLogEntry> entries;
    std::unique_ptr<OperationLogIds> ids;
    // Entries changed here and not yet in the file, by id, with the change that last touched
    // them; and repositories cleared here while the file could not be written.
    std::map<std::uint64_t, std::uint64_t> unwritten;
    std::vector<std::string> cleared;
    // The file as this log last wrote or read it.
    std::optional<FileIdentity> seen;
  };

  std::uint64_t next_id(Store& store);
  GitOperationLogEntry& add(Store& store, std::string_view repository,
                            const std::vector<std::string>& arguments, bool automatic);
  GitOperationLogEntry* find(Store& store, std::uint64_t id, std::string_view repository);
  // With lock_ held: the entries to merge into the file, in log order.
  static std::vector<GitOperationLogEntry> unwritten_entries(const Store& store);
  // With lock_ held: what the next write takes into the file.
  static OperationLogChanges pending_changes(const Store& store);
  // With lock_ held, after a write that took in every change up to `written`: the merged
  // entries become the view, with the changes made since on top.
  static void adopt(Store& store, MergedOperationLog merged, std::uint64_t written);
  // With lock_ held: takes in the file when another process has replaced it.
  void take_in_other_writes(Store& store);
  // With lock_ held: one more change, that of the entry `id`, for the writer;
  // `failure_prefix` starts the line printed on standard error should its write fail.
  void schedule_write(Store& store, std::uint64_t id, std::string_view failure_prefix);
  void run_writer();

  Clock clock_;
  // Taken before lock_; one file write at a time, so an older state never lands last.
  std::mutex file_lock_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::condition_variable written_;
  std::optional<Store> store_;
  std::uint64_t change_count_ = 0;
  std::uint64_t written_count_ = 0;
  std::string_view failure_prefix_;
  bool stopping_ = false;
  std::thread writer_;
};

// The repository text of a path: its bytes as UTF-8, anything else as U+FFFD.
std::string repository_text(const std::filesystem::path& repository);

// The process-wide log by the names the rest of the backend uses.
std::expected<void, std::string> load_git_operation_log(const std::filesystem::path& file);
std::optional<std::uint64_t> begin_git_operation_log_entry(
    const std::filesystem::path& repository, const std::vector<std::string>& arguments,
    bool automatic);
void update_git_operation_progress(std::uint64_t id, const std::filesystem::path& repository,
                                   std::string_view text);
void finish_git_operation_log_entry(std::uint64_t id, const std::filesystem::path& repository,
                                    bool succeeded, std::string_view output);
void append_git_operation_log_entry(const std::filesystem::path& repository,
                                    const std::vector<std::string>& arguments, bool succeeded,
                                    std::string_view output, bool automatic);
std::vector<GitOperationLogEntry> read_git_operation_log(const std::filesystem::path& repository);
std::expected<void, std::string> clear_repository_operation_log(
    const std::filesystem::path& repository);
// Waits until the process-wide log's file holds every change (before the process ends).
void flush_git_operation_log();

}  // namespace vellumark
