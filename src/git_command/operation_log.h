#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/operation_log_file.h"

namespace vellumark {

// A repository keeps at most this many entries; the oldest go first.
inline constexpr std::size_t kOperationLogEntriesPerRepository = 250;
// The output an entry keeps: the first 16 KiB and the last 48 KiB of a longer text, with a
// line between them that says how much was left out. A progress text of a long clone or a
// hook that prints megabytes would otherwise be rewritten into the file every 250 ms.
inline constexpr std::size_t kOperationOutputHeadBytes = 16 * 1024;
inline constexpr std::size_t kOperationOutputTailBytes = 48 * 1024;

inline constexpr std::string_view kInterruptedByRestart =
    "Operation interrupted when Vellumark restarted.";

// The text kept as an entry's output: credentials in URLs masked, long texts cut as above.
std::string stored_operation_output(std::string_view text);

// The log of the git commands run on the user's repositories, kept in memory and rewritten to
// its file after every change (atomically). Before load() installs the store every operation
// does nothing: no id, no entries, a clear that succeeds without writing. One lock guards
// everything, the file write included.
class GitOperationLog {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds since 1970 (UTC)

  explicit GitOperationLog(Clock clock = system_clock_milliseconds);

  // The process-wide log.
  static GitOperationLog& process();
  static std::uint64_t system_clock_milliseconds();

  // Reads the file (none: an empty log), closes the entries a previous run left pending and
  // installs the store. A file that cannot be read is moved aside to "{name}.corrupt" and the
  // log starts empty; only a failure to do that, or to write back closed entries, is an error.
  std::expected<void, std::string> load(const std::filesystem::path& file);

  // A pending entry's id; none when the store is absent. A failed write still gives the id.
  std::optional<std::uint64_t> begin(std::string_view repository,
                                     const std::vector<std::string>& arguments, bool automatic);
  void update_progress(std::uint64_t id, std::string_view repository, std::string_view text);
  void finish(std::uint64_t id, std::string_view repository, bool succeeded,
              std::string_view output);
  void append(std::string_view repository, const std::vector<std::string>& arguments,
              bool succeeded, std::string_view output, bool automatic);
  std::vector<GitOperationLogEntry> read(std::string_view repository);
  std::expected<void, std::string> clear(std::string_view repository);

 private:
  struct Store {
    std::filesystem::path file;
    std::deque<GitOperationLogEntry> entries;
    std::uint64_t next_id = 1;
  };

  GitOperationLogEntry& add(Store& store, std::string_view repository,
                            const std::vector<std::string>& arguments, bool automatic);
  GitOperationLogEntry* find(Store& store, std::uint64_t id, std::string_view repository);
  static void trim(Store& store, std::string_view repository);
  static std::expected<void, std::string> persist(const Store& store);

  Clock clock_;
  std::mutex lock_;
  std::optional<Store> store_;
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

}  // namespace vellumark
