/*
 * Keeps the entries of git operations in memory and brings them to a file that other processes may
 * write too. A change is made in the store under lock_ and numbered, and the writer thread copies
 * what is pending, merges it into the file with lock_ released and adopts the merged result.
 * change_count_ and written_count_ tell how far the writes have come. load must have installed a
 * store before anything is recorded, and file_lock_ is taken before lock_ wherever both are held.
 */
#include "git_command/operation_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "git_command/git_command_line.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"
#include "text/url_redaction.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The prefix brings its own separator. The line goes out in one fwrite, so that output of other
// threads to the same stream does not land inside it.
void report_write_failure(std::string_view what, const std::string& error) {
  std::string line = std::string(what) + error + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The largest id in the log file as it is; 0 when there is none or it cannot be read.
std::uint64_t largest_id_in_file(const std::filesystem::path& file) {
  auto parsed = read_operation_log_file(file);
  if (!parsed) return 0;
  std::uint64_t largest = 0;
  for (const GitOperationLogEntry& entry : parsed->entries) largest = std::max(largest, entry.id);
  return largest;
}

// The entries of the file at start-up. With its lock, a file that cannot be read is set aside
// (a failure to do so is printed, and the log starts empty); without, it is only read.
std::vector<GitOperationLogEntry> read_log_at_start(const std::filesystem::path& file,
                                                    const StateFileLock* lock) {
  // Setting a file aside moves it, which only the holder of its lock may do; without the lock an
  // unreadable file stays in place and counts as empty.
  if (lock == nullptr) {
    auto parsed = read_operation_log_file(file);
    return parsed ? std::move(parsed->entries) : std::vector<GitOperationLogEntry>{};
  }
  auto loaded = load_locked_state_file<PersistedOperationLog>(*lock, parse_operation_log_bytes);
  if (!loaded) {
    report_write_failure("could not set aside unreadable Git operation log: ", loaded.error());
    return {};
  }
  if (loaded->set_aside) record_set_aside(*loaded->set_aside);
  return loaded->value ? std::move(loaded->value->entries) : std::vector<GitOperationLogEntry>{};
}

// Entries still pending in the file were left by a process that ended, unless a running one
// holds their ids: those are closed as interrupted. The ids of the closed ones.
std::vector<std::uint64_t> close_interrupted_entries(std::deque<GitOperationLogEntry>& entries,
                                                     const OperationLogIds& ids) {
  std::vector<std::uint64_t> closed;
  for (GitOperationLogEntry& entry : entries) {
    // An entry whose id a running process holds is still being worked on there; closing it here
    // would report a live operation as interrupted.
    if (entry.completed || ids.held_elsewhere(entry.id)) continue;
    entry.completed = true;
    entry.succeeded = false;
    // Output that stops in the middle of a line gets a line feed first, so the notice stands on a
    // line of its own; empty output gets none.
    if (!entry.output.empty() && entry.output.back() != '\n') entry.output += '\n';
    entry.output += kInterruptedByRestart;
    closed.push_back(entry.id);
  }
  return closed;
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
    // The cut moves back to a character boundary, so no UTF-8 sequence is split. An ASCII argument
    // of 600 bytes keeps its first 512 and ends in "… (88 more bytes)".
    std::size_t cut = text::utf8_boundary_at_or_before(argument, kShownArgumentBytes);
    shown.push_back(argument.substr(0, cut) + "… (" + std::to_string(argument.size() - cut) +
                    " more bytes)");
  }
  return text::redact_url_credentials(format_git_command_line(shown));
}

}  // namespace

// Credentials are masked before the text is measured and cut, since a cut inside a URL could leave
// a part that the masking no longer recognises. For 100,000 ASCII bytes the head ends at 16,384,
// the tail starts at 100,000 - 49,152 = 50,848, and the line between them reports 34,464 bytes
// omitted.
std::string stored_operation_output(std::string_view text) {
  std::string redacted = text::redact_url_credentials(text);
  if (redacted.size() <= kOperationOutputHeadBytes + kOperationOutputTailBytes) return redacted;
  std::string_view all(redacted);
  std::size_t head_end = text::utf8_boundary_at_or_before(all, kOperationOutputHeadBytes);
  std::size_t tail_start = all.size() - kOperationOutputTailBytes;
  // Bytes of the form 10xxxxxx continue a character begun earlier; skipping them starts the tail
  // on a whole character, and the skipped bytes count as omitted.
  while (tail_start < all.size() && (static_cast<unsigned char>(all[tail_start]) & 0xC0) == 0x80) {
    ++tail_start;
  }
  return fmt::format("{}\n... {} bytes of output omitted ...\n{}", all.substr(0, head_end),
                     tail_start - head_end, all.substr(tail_start));
}

// Entries are found by comparing this text exactly, so recording and reading must both convert the
// path here; two spellings of one folder are two repositories to the log.
std::string repository_text(const std::filesystem::path& repository) {
  return text::to_utf8_lossy(repository.native());
}

GitOperationLog::GitOperationLog(Clock clock) : clock_(std::move(clock)) {}

GitOperationLog::~GitOperationLog() {
  {
    // Set under lock_, so the writer cannot check its condition, miss the flag and then sleep
    // through the notification. The join lasts until the writer has dealt with every numbered
    // change, and is skipped if no change ever started the thread.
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
  // A system clock set before 1970 gives a negative count, which would become a huge number once
  // unsigned; it is reported as 0.
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

// Each change gets the next number, and an entry changed again keeps only its latest one, which
// lets adopt tell whether a write included it. The prefix is kept as a view and used later on the
// writer thread, so it must outlive the call: callers pass string literals. In a burst the last
// prefix stands for the whole write.
void GitOperationLog::schedule_write(Store& store, std::uint64_t id,
                                     std::string_view failure_prefix) {
  store.unwritten[id] = ++change_count_;
  failure_prefix_ = failure_prefix;
  // The thread starts with the first change, so a log that is only read or cleared has none.
  if (!writer_.joinable()) writer_ = std::thread([this] { run_writer(); });
  changed_.notify_one();
}

// Walks the entries and not the map, because the map is sorted by id and the merge needs log
// order. An id whose entry the cap has removed matches nothing and is left out.
std::vector<GitOperationLogEntry> GitOperationLog::unwritten_entries(const Store& store) {
  std::vector<GitOperationLogEntry> entries;
  for (const GitOperationLogEntry& entry : store.entries) {
    if (store.unwritten.contains(entry.id)) entries.push_back(entry);
  }
  return entries;
}

// Everything is copied, so the file can be written after lock_ is released while other threads go
// on changing the store.
OperationLogChanges GitOperationLog::pending_changes(const Store& store) {
  return {{store.entries.begin(), store.entries.end()},
          store.cleared,
          unwritten_entries(store),
          store.seen};
}

// Entries changed again during the write are saved first, as the merged file holds their older
// state. With `written` at 5, an entry last changed by number 4 is settled and leaves `unwritten`,
// while one changed by number 7 stays there and is laid over the merged entries.
void GitOperationLog::adopt(Store& store, MergedOperationLog merged, std::uint64_t written) {
  std::vector<GitOperationLogEntry> newer;
  for (const GitOperationLogEntry& entry : store.entries) {
    auto change = store.unwritten.find(entry.id);
    if (change != store.unwritten.end() && change->second > written) newer.push_back(entry);
  }
  std::erase_if(store.unwritten, [&](const auto& change) { return change.second <= written; });
  // Dropping the whole list loses no clear made during the write: clear needs file_lock_, which
  // the caller of adopt holds until it is done.
  store.cleared.clear();
  store.entries = merge_operation_log({std::make_move_iterator(merged.entries.begin()),
                                       std::make_move_iterator(merged.entries.end())},
                                      {}, newer);
  store.seen = merged.identity;
}

void GitOperationLog::take_in_other_writes(Store& store) {
  std::optional<FileIdentity> now = identify_file(store.file);
  // A missing file leaves the view in memory as it is, and an unchanged identity saves reading and
  // parsing the file again.
  if (!now || now == store.seen) return;
  auto parsed = read_operation_log_file(store.file);
  if (!parsed) return;  // the next write sets an unreadable one aside
  store.entries =
      merge_operation_log(std::move(parsed->entries), store.cleared, unwritten_entries(store));
  // Replaced again while it was read: take it in once more next time.
  if (identify_file(store.file) == now) store.seen = now;
}

// Waits for changes, then writes them all in one go. Both counts are read and changed only under
// lock_, but the file is written without it, so new changes can be recorded in the meantime; their
// numbers exceed `target` and cause another round.
void GitOperationLog::run_writer() {
  std::unique_lock guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || change_count_ > written_count_; });
    if (change_count_ <= written_count_) return;  // stopping, and everything is written
    // lock_ is given up and taken again after file_lock_ to keep the order of the two locks;
    // taking file_lock_ while holding lock_ could deadlock with clear or load.
    guard.unlock();
    std::lock_guard file(file_lock_);
    guard.lock();
    if (!store_ || change_count_ <= written_count_) continue;  // a clear wrote it meanwhile
    std::uint64_t target = change_count_;
    std::string_view prefix = failure_prefix_;
    std::filesystem::path path = store_->file;
    OperationLogChanges changes = pending_changes(*store_);
    guard.unlock();
    auto merged = write_merged_operation_log(path, std::move(changes));
    if (!merged) report_write_failure(prefix, merged.error());
    guard.lock();
    if (merged && store_) adopt(*store_, std::move(*merged), target);
    // The count advances after a failed write too, so flush does not wait forever and the writer
    // does not retry in a loop. The entries remain in `unwritten` and go out with the next change.
    written_count_ = std::max(written_count_, target);
    written_.notify_all();
  }
}

// The current change count is compared at every wake-up, so changes made during the wait are
// waited for as well.
void GitOperationLog::flush() {
  std::unique_lock guard(lock_);
  written_.wait(guard, [&] { return written_count_ >= change_count_; });
}

std::uint64_t GitOperationLog::next_id(Store& store) {
  if (auto id = store.ids->take()) return *id;
  // The claimed block is used up: claim the next one above every id in the file. Rare enough
  // to wait for the file's lock here.
  std::uint64_t at_least =
      std::max(store.ids->block_end(), largest_operation_log_id(store.entries) + 1);
  auto lock = StateFileLock::acquire(store.file);
  if (lock) at_least = std::max(at_least, largest_id_in_file(store.file) + 1);
  store.ids->claim(at_least);
  // Should the new claim yield no id, the computed lower bound serves as the id; it is above the
  // ids in memory and, if the lock was obtained, those in the file.
  return store.ids->take().value_or(at_least);
}

// Needs lock_ held, and the returned reference is good only until the entries change again, so
// callers finish with it before they release the lock.
GitOperationLogEntry& GitOperationLog::add(Store& store, std::string_view repository,
                                           const std::vector<std::string>& arguments,
                                           bool automatic) {
  GitOperationLogEntry entry;
  entry.id = next_id(store);
  entry.repository_path = std::string(repository);
  entry.command = command_text(arguments);
  entry.finished_at = clock_();
  entry.automatic = automatic;
  store.entries.push_back(std::move(entry));
  // The id is noted before trimming, because removing entries from the deque can move the others
  // and leave references to them invalid; the entry is then looked up anew.
  std::uint64_t id = store.entries.back().id;
  trim_repository_entries(store.entries, repository);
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
  schedule_write(*store_, id, "could not persist pending Git operation log: ");
  return id;
}

// The entry is added and completed under one hold of lock_, so neither a reader nor the writer
// sees it half filled, and a single change covers it.
void GitOperationLog::append(std::string_view repository, const std::vector<std::string>& arguments,
                             bool succeeded, std::string_view output, bool automatic) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry& entry = add(*store_, repository, arguments, automatic);
  entry.succeeded = succeeded;
  entry.output = stored_operation_output(output);
  entry.completed = true;
  schedule_write(*store_, entry.id, "could not persist Git operation log: ");
}

void GitOperationLog::update_progress(std::uint64_t id, std::string_view repository,
                                      std::string_view text) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry* entry = find(*store_, id, repository);
  // A progress report that arrives after finish must not replace the final output, and one for an
  // entry since trimmed or cleared has nowhere to go.
  if (entry == nullptr || entry->completed) return;
  entry->output = stored_operation_output(text);
  entry->finished_at = clock_();
  schedule_write(*store_, id, "could not update pending Git operation output: ");
}

void GitOperationLog::finish(std::uint64_t id, std::string_view repository, bool succeeded,
                             std::string_view output) {
  std::lock_guard guard(lock_);
  if (!store_) return;
  GitOperationLogEntry* entry = find(*store_, id, repository);
  // Only a missing entry is passed over: finishing a completed one again replaces its result.
  if (entry == nullptr) return;
  entry->succeeded = succeeded;
  entry->output = stored_operation_output(output);
  entry->finished_at = clock_();
  entry->completed = true;
  schedule_write(*store_, id, "could not update Git operation log: ");
}

std::vector<GitOperationLogEntry> GitOperationLog::read(std::string_view repository) {
  std::lock_guard guard(lock_);
  std::vector<GitOperationLogEntry> entries;
  if (!store_) return entries;
  take_in_other_writes(*store_);
  for (const GitOperationLogEntry& entry : store_->entries) {
    if (entry.repository_path == repository) entries.push_back(entry);
  }
  return entries;
}

// Writes on the calling thread and holds file_lock_ throughout, so no write of the writer thread
// can put the removed entries back. The write also carries the pending changes of other
// repositories, which adopt then settles.
std::expected<void, std::string> GitOperationLog::clear(std::string_view repository) {
  std::lock_guard file(file_lock_);
  std::unique_lock guard(lock_);
  if (!store_) return {};
  auto of_repository = [&](const GitOperationLogEntry& entry) {
    return entry.repository_path == repository;
  };
  // The change marks are removed first, since their ids can be found only while the entries are
  // still there.
  for (const GitOperationLogEntry& entry : store_->entries) {
    if (of_repository(entry)) store_->unwritten.erase(entry.id);
  }
  std::erase_if(store_->entries, of_repository);
  // Kept until a write succeeds, so that the file loses them too.
  if (std::ranges::find(store_->cleared, repository) == store_->cleared.end()) {
    store_->cleared.emplace_back(repository);
  }
  std::uint64_t target = ++change_count_;
  std::filesystem::path path = store_->file;
  OperationLogChanges changes = pending_changes(*store_);
  guard.unlock();
  auto merged = write_merged_operation_log(path, std::move(changes));
  guard.lock();
  if (merged && store_) adopt(*store_, std::move(*merged), target);
  written_count_ = std::max(written_count_, target);
  written_.notify_all();
  // After a failure the entries stay gone from memory and the repository stays in `cleared`, so
  // the next write removes them from the file.
  if (!merged) return std::unexpected(merged.error());
  return {};
}

std::expected<void, std::string> GitOperationLog::load(const std::filesystem::path& file) {
  if (!file.has_parent_path()) return std::unexpected("operation log path has no parent directory");
  Store store;
  store.file = file;
  store.ids = std::make_unique<OperationLogIds>(file);
  {
    // Under the file's lock, so that no process writes between the read and the claim of ids
    // above the largest one read. Without it (its folder blocked) the file is only read.
    auto lock = StateFileLock::acquire(file);
    std::vector<GitOperationLogEntry> entries = read_log_at_start(file, lock ? &*lock : nullptr);
    store.entries.assign(std::make_move_iterator(entries.begin()),
                         std::make_move_iterator(entries.end()));
    std::vector<std::uint64_t> closed = close_interrupted_entries(store.entries, *store.ids);
    std::uint64_t largest = largest_operation_log_id(store.entries);
    // Ids continue above the largest one read, so 41 leads to a claim from 42; at the largest
    // 64-bit value adding 1 would wrap to 0, so the value itself is passed.
    store.ids->claim(largest == std::numeric_limits<std::uint64_t>::max() ? largest : largest + 1);
    if (!closed.empty()) {
      std::vector<GitOperationLogEntry> all(store.entries.begin(), store.entries.end());
      // The file can be replaced outright, without a merge, because its lock has been held since
      // it was read.
      auto written =
          lock ? write_file_atomically(*lock, sibling_temp_path(file), serialize_operation_log(all))
               : std::expected<void, std::string>(std::unexpected(lock.error()));
      // Not written: they are written with the next change.
      if (!written) {
        report_write_failure("could not persist Git operation log: ", written.error());
        // Number 0 is below every number schedule_write gives out, so any later successful write
        // settles these entries.
        for (std::uint64_t id : closed) store.unwritten[id] = 0;
      }
    }
    // Taken after the write back, so that the next read does not mistake this log's own write for
    // that of another process.
    store.seen = identify_file(file);
  }
  // The new store is built before either lock is taken, so a slow disk holds up no user of the old
  // one. Holding file_lock_ ensures that no write of the old store is under way and about to be
  // adopted into the new one.
  std::lock_guard file_guard(file_lock_);
  std::lock_guard guard(lock_);
  store_ = std::move(store);
  // Changes still waiting belonged to the replaced store; counting them as written releases the
  // threads waiting in flush.
  written_count_ = change_count_;
  written_.notify_all();
  return {};
}

std::expected<void, std::string> load_git_operation_log(const std::filesystem::path& file) {
  return GitOperationLog::process().load(file);
}

// The caller keeps the id for the progress and finish calls and must pass the same repository with
// it, as an entry is found by both.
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
