/*
 * Lets several processes append to one operation log without losing entries or reusing each
 * other's ids. OperationLogIds reserves id ranges through byte-range locks on a lock file, and
 * take hands them out until the range is used up and claim has to run again.
 * write_merged_operation_log takes the state lock, picks the newest base, applies this process's
 * clears and changes, trims, and replaces the file. The identity it returns can serve as `seen` in
 * the next write, which then skips reading an unchanged file.
 */
#include "git_command/operation_log_sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>

#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Ids a claim covers. Large enough that a process seldom claims twice, small enough that the
// ids stay far below 2^53, where the interface's numbers end.
constexpr std::uint64_t kIdBlock = 1 << 16;
// The highest start whose block still ends within off_t, so that start + kIdBlock cannot overflow
// in a lock range.
constexpr std::uint64_t kLargestClaimable =
    static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - kIdBlock;

struct flock id_range(short type, std::uint64_t start, std::uint64_t length) {
  // Zeroing the whole struct matters: the F_OFD_ commands require l_pid to be 0.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = static_cast<off_t>(length);
  return range;
}

}  // namespace

OperationLogIds::OperationLogIds(const std::filesystem::path& log_file) {
  std::expected<int, std::string> opened = open_state_lock_file(log_file);
  fd_ = opened ? *opened : -1;
  // With no lock file the end is the maximum, so take counts up from 1 even before a claim.
  // Otherwise next_ and end_ are both 1, an empty block, and take gives none until claim has run.
  end_ = fd_ < 0 ? std::numeric_limits<std::uint64_t>::max() : 1;
}

OperationLogIds::~OperationLogIds() {
  if (fd_ >= 0) ::close(fd_);  // lets go of every claimed block
}

// Tries one block after another until a lock succeeds. With at_least 100 and another process
// holding bytes 1 to 65536, the first try fails, start becomes 1 + 65536 = 65537, and the claimed
// ids are 65537 to 131072 with end_ at 131073. Locks held through this same descriptor do not
// conflict, so a repeated claim must start at block_end() or above, or it would get its own block
// again.
void OperationLogIds::claim(std::uint64_t at_least) {
  std::uint64_t start = std::max<std::uint64_t>(at_least, 1);
  next_ = start;
  if (fd_ < 0) return;  // no lock file: counting up is all there is
  while (start <= kLargestClaimable) {
    struct flock range = id_range(F_WRLCK, start, kIdBlock);
    if (::fcntl(fd_, F_OFD_SETLK, &range) == 0) {
      next_ = start;
      end_ = start + kIdBlock;
      return;
    }
    // A conflicting lock may be reported with either code; other errors mean that locking itself
    // does not work here.
    if (errno != EAGAIN && errno != EACCES) break;
    // Past the block of the process in the way (it may have ended meanwhile: try again).
    struct flock holder = id_range(F_WRLCK, start, kIdBlock);
    if (::fcntl(fd_, F_OFD_GETLK, &holder) != 0) break;
    // F_UNLCK means the conflict is gone, so the same start is tried again.
    if (holder.l_type == F_UNLCK) continue;
    if (holder.l_len == 0) break;  // a lock to the end of the file: nothing above is free
    start = static_cast<std::uint64_t>(holder.l_start) + static_cast<std::uint64_t>(holder.l_len);
  }
  // Nothing to claim: count up unchecked rather than stop logging.
  next_ = std::max(next_, start);
  // The maximum as end keeps take from ever asking for another claim.
  end_ = std::numeric_limits<std::uint64_t>::max();
}

std::optional<std::uint64_t> OperationLogIds::take() {
  if (next_ >= end_) {
    // The largest id is handed out once and kept: the counter saturates.
    if (end_ == std::numeric_limits<std::uint64_t>::max()) return end_;
    return std::nullopt;
  }
  return next_++;
}

bool OperationLogIds::held_elsewhere(std::uint64_t id) const {
  if (fd_ < 0 || id == 0 || id > kLargestClaimable) return false;
  // One byte is enough, since a claim locks its block whole. Blocks of this process do not show
  // up, because a descriptor's own locks never conflict with it.
  struct flock probe = id_range(F_WRLCK, id, 1);
  return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

std::uint64_t largest_operation_log_id(const std::deque<GitOperationLogEntry>& entries) {
  std::uint64_t largest = 0;
  for (const GitOperationLogEntry& entry : entries) largest = std::max(largest, entry.id);
  return largest;
}

// Age is the position in the deque, not finished_at: with 252 matching entries the first two go.
// The view must not point into `entries`, since erasing would leave it dangling.
void trim_repository_entries(std::deque<GitOperationLogEntry>& entries,
                             std::string_view repository) {
  std::size_t count = 0;
  for (const GitOperationLogEntry& entry : entries) {
    if (entry.repository_path == repository) ++count;
  }
  // No end check is needed: while count is above the cap, that many matching entries still lie
  // ahead of `at`.
  for (auto at = entries.begin(); count > kOperationLogEntriesPerRepository;) {
    if (at->repository_path == repository) {
      at = entries.erase(at);
      --count;
    } else {
      ++at;
    }
  }
}

void trim_every_repository(std::deque<GitOperationLogEntry>& entries) {
  // Copies of the paths, because trimming erases the entries they came from.
  std::set<std::string> repositories;
  for (const GitOperationLogEntry& entry : entries) repositories.insert(entry.repository_path);
  for (const std::string& repository : repositories) trim_repository_entries(entries, repository);
}

std::deque<GitOperationLogEntry> merge_operation_log(
    std::vector<GitOperationLogEntry> file_entries, const std::vector<std::string>& cleared,
    const std::vector<GitOperationLogEntry>& unwritten) {
  // Clearing touches the base entries only, so an operation logged after the clear survives
  // through `unwritten`.
  std::erase_if(file_entries, [&](const GitOperationLogEntry& entry) {
    return std::ranges::find(cleared, entry.repository_path) != cleared.end();
  });
  std::deque<GitOperationLogEntry> merged(std::make_move_iterator(file_entries.begin()),
                                          std::make_move_iterator(file_entries.end()));
  for (const GitOperationLogEntry& entry : unwritten) {
    // Both id and repository must match, so equal ids in different repositories stay separate
    // entries. The search also covers entries appended by this loop: of two unwritten ones with
    // the same key, the later wins.
    auto same = std::ranges::find_if(merged, [&](const GitOperationLogEntry& present) {
      return present.id == entry.id && present.repository_path == entry.repository_path;
    });
    if (same != merged.end()) {
      *same = entry;
    } else {
      merged.push_back(entry);
    }
  }
  trim_every_repository(merged);
  return merged;
}

std::expected<PersistedOperationLog, std::string> parse_operation_log_bytes(
    std::string_view bytes) {
  if (!text::is_valid_utf8(bytes)) return std::unexpected("stream did not contain valid UTF-8");
  return parse_operation_log(bytes);
}

std::optional<PersistedOperationLog> read_operation_log_file(const std::filesystem::path& file) {
  auto bytes = read_state_file(file);
  if (!bytes || !*bytes) return std::nullopt;
  auto parsed = parse_operation_log_bytes(**bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<FileIdentity> identify_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
  return FileIdentity{
      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
      static_cast<std::int64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::expected<MergedOperationLog, std::string> write_merged_operation_log(
    const std::filesystem::path& file, OperationLogChanges changes) {
  if (!file.has_parent_path()) return std::unexpected("operation log path has no parent directory");
  // Has to come before the identity check; otherwise another process could replace the file
  // between the check and the write, and its entries would be lost.
  auto lock = StateFileLock::acquire(file);
  if (!lock) return std::unexpected(lock.error());
  std::vector<GitOperationLogEntry> base = std::move(changes.view);
  // An empty `seen` must force the load by itself, since it would compare equal to the empty
  // result for a file that cannot be found.
  if (!changes.seen || identify_file(file) != changes.seen) {
    auto present = load_locked_state_file<PersistedOperationLog>(*lock, parse_operation_log_bytes);
    if (!present) return std::unexpected(present.error());
    if (present->set_aside) record_set_aside(*present->set_aside);
    // With no value loaded, base remains this process's view.
    if (present->value) base = std::move(present->value->entries);
  }
  MergedOperationLog merged;
  merged.entries = merge_operation_log(std::move(base), changes.cleared, changes.unwritten);
  std::vector<GitOperationLogEntry> all(merged.entries.begin(), merged.entries.end());
  auto written =
      write_file_atomically(*lock, sibling_temp_path(file), serialize_operation_log(all));
  if (!written) return std::unexpected(written.error());
  // Taken while the lock is still held, so it describes this write and not a later one by another
  // process.
  merged.identity = identify_file(file);
  return merged;
}

}  // namespace vellumark
