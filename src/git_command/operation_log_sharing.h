#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git_command/operation_log_file.h"
#include "state_files/state_file_lock.h"

namespace vellumark {

// A repository keeps at most this many entries; the oldest go first.
inline constexpr std::size_t kOperationLogEntriesPerRepository = 250;

// The ids of one process's log, kept apart from those of every other process that shares the
// file. A process hands out ids from blocks it has claimed: write locks on the blocks' byte
// ranges of the file's "{name}.lock" (the state lock takes byte 0, ids start at 1), held for
// the life of the log and let go by the system when the process ends. Two processes that run
// at once so never hand out the same id, and a pending entry whose id lies in a block no other
// process holds was left by a process that has ended. Without a lock file (its folder blocked)
// ids simply count up.
class OperationLogIds {
 public:
  explicit OperationLogIds(const std::filesystem::path& log_file);
  ~OperationLogIds();
  OperationLogIds(const OperationLogIds&) = delete;
  OperationLogIds& operator=(const OperationLogIds&) = delete;

  // Claims the first block at or above `at_least` that no other process holds, and hands out
  // ids from it. Call it with the log file's state lock held, after reading the largest id in
  // the file, so that no process that ended meanwhile left ids above it.
  void claim(std::uint64_t at_least);
  // The next id of the claimed block; none when the block is used up (claim again).
  std::optional<std::uint64_t> take();
  // The first id after the claimed block.
  std::uint64_t block_end() const { return end_; }
  // Whether another running process holds the block of `id`.
  bool held_elsewhere(std::uint64_t id) const;

 private:
  int fd_ = -1;
  std::uint64_t next_ = 1;
  std::uint64_t end_ = 1;
};

// The largest id among the entries, 0 for none.
std::uint64_t largest_operation_log_id(const std::deque<GitOperationLogEntry>& entries);

// Removes the oldest entries of the repository beyond the cap.
void trim_repository_entries(std::deque<GitOperationLogEntry>& entries,
                             std::string_view repository);
// The same for every repository in the log.
void trim_every_repository(std::deque<GitOperationLogEntry>& entries);

// What one process adds to the log as it is in the file: the file's entries without those of
// the cleared repositories, then each unwritten entry of this process in place of the file's
// entry with its id, or at the end; every repository trimmed to its cap.
std::deque<GitOperationLogEntry> merge_operation_log(
    std::vector<GitOperationLogEntry> file_entries, const std::vector<std::string>& cleared,
    const std::vector<GitOperationLogEntry>& unwritten);

// The file's text read as the log: UTF-8 first, then the JSON form.
std::expected<PersistedOperationLog, std::string> parse_operation_log_bytes(std::string_view bytes);
// The file read without its lock (each write replaces it whole); none when there is none or
// it cannot be read, which the next write under the lock deals with.
std::optional<PersistedOperationLog> read_operation_log_file(const std::filesystem::path& file);

// A file as the system describes it, to tell whether another process has replaced it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// None when the file cannot be found.
std::optional<FileIdentity> identify_file(const std::filesystem::path& file);

// What one process hands to a write of the log file.
struct OperationLogChanges {
  // All its entries: what is written when there is no readable file (the first write, a file
  // deleted by hand or set aside), so that nothing this process knows is lost.
  std::vector<GitOperationLogEntry> view;
  // Repositories cleared here since the last write, and the entries changed here since.
  std::vector<std::string> cleared;
  std::vector<GitOperationLogEntry> unwritten;
  // The file as this process last wrote or read it: while it is unchanged, the view stands for
  // it and it need not be read again.
  std::optional<FileIdentity> seen;
};

// One read-modify-write of the log file under its state lock: the file as it is now (an
// unreadable one set aside, with a diagnostics record), merged with this process's changes,
// written back whole. The merged entries, or the error (naming the file) when the lock cannot be
// had, the file cannot be set aside or written.
struct MergedOperationLog {
  std::deque<GitOperationLogEntry> entries;
  std::optional<FileIdentity> identity;  // the file as written
};
std::expected<MergedOperationLog, std::string> write_merged_operation_log(
    const std::filesystem::path& file, OperationLogChanges changes);

}  // namespace vellumark
