#include "working_tree/line_counts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_numstat.h"
#include "lib/run_beside.h"
#include "text/utf8.h"
#include "working_tree/changed_files_ahead.h"
#include "working_tree/cli_status.h"
#include "working_tree/kept_line_counts.h"
#include "working_tree/polled_status_read.h"

namespace vellumark {
namespace {

constexpr std::uintmax_t kMaxCountedFileBytes = 1'048'576;

OptionalLineCount parse_count(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// The answer of work started beside, waited for when it is asked (once); none where no work
// was started.
template <typename Answer>
std::function<std::shared_ptr<const Answer>()> answer_when_asked(
    std::future<std::shared_ptr<const Answer>>& work) {
  return [&work]() -> std::shared_ptr<const Answer> { return work.valid() ? work.get() : nullptr; };
}

}  // namespace

std::optional<NumstatLine> parse_numstat_line(std::string_view line) {
  std::size_t first = line.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return NumstatLine{std::string(line.substr(second + 1)), parse_count(line.substr(0, first)),
                     parse_count(line.substr(first + 1, second - first - 1))};
}

Result<NumstatCounts> parse_numstat_output(std::string_view output) {
  std::optional<std::vector<NumstatRecord>> records = parse_numstat(output);
  if (!records) return std::unexpected(AppError::git_failed("unexpected diff statistics output"));
  NumstatCounts counts;
  for (const NumstatRecord& record : *records) {
    // Numstat paths are nearly always valid UTF-8: decode only when one is not.
    std::string path = text::is_valid_utf8(record.path) ? std::string(record.path)
                                                        : text::to_utf8_lossy(record.path);
    counts[std::move(path)] = {parse_count(record.additions), parse_count(record.deletions)};
  }
  return counts;
}

Result<NumstatCounts> read_numstat_counts(const std::filesystem::path& repository, bool cached) {
  GitOutput output = VM_TRY(run_git_checked(numstat_run(repository, cached)));
  return parse_numstat_output(output.stdout_bytes);
}

std::optional<std::string> read_regular_file_up_to(const std::filesystem::path& file,
                                                   std::size_t limit, bool follow_links,
                                                   FileStat* stated) {
  // The metadata comes first so that a FIFO or a device is never opened.
  struct stat info {};
  const int got_info = follow_links ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info);
  if (stated) *stated = got_info == 0 ? file_stat_of(info) : FileStat{};
  if (got_info != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > limit) return std::nullopt;
  int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
  if (descriptor < 0) return std::nullopt;
  // One byte beyond the size tells a file that grew since the stat; it may grow to the limit.
  std::string content(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t length = 0;
  bool failed = false;
  for (;;) {
    if (length == content.size()) {
      if (content.size() > limit) break;
      content.resize(limit + 1);
    }
    ssize_t got = ::read(descriptor, content.data() + length, content.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  if (failed || length > limit) return std::nullopt;
  content.resize(length);
  return content;
}

OptionalLineCount count_untracked_file_lines(const std::filesystem::path& file, FileStat* stated) {
  std::optional<std::string> content =
      read_regular_file_up_to(file, kMaxCountedFileBytes, true, stated);
  if (!content) return std::nullopt;
  std::string_view bytes = *content;
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (bytes.empty()) return 0;
  auto lines = static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  if (bytes.back() != '\n') ++lines;
  return lines;
}

Result<void> apply_line_counts(const std::filesystem::path& repository,
                               const std::optional<std::filesystem::path>& worktree_root,
                               std::vector<WorkingTreeStatusEntry>& entries) {
  bool any_staged = false;
  bool any_unstaged = false;
  for (const WorkingTreeStatusEntry& entry : entries) {
    any_staged |= entry.staged;
    any_unstaged |= entry.unstaged;
  }
  // Each numstat run only when some entry needs its side: a clean tree runs none. The two runs
  // and the reading of untracked files share nothing, so the unstaged run (the one that looks
  // at every file of the working tree) goes on beside the other two.
  std::future<Result<NumstatCounts>> unstaged_run;
  if (any_unstaged) unstaged_run = start_beside(read_numstat_counts, repository, false);
  NumstatCounts staged;
  if (any_staged) {
    Result<NumstatCounts> read = read_numstat_counts(repository, true);
    if (!read) return std::unexpected(read.error());  // the staged failure is the one reported
    staged = std::move(*read);
  }
  std::vector<OptionalLineCount> untracked_lines(entries.size());
  if (worktree_root) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].untracked)
        untracked_lines[i] = count_untracked_file_lines(*worktree_root / entries[i].path);
    }
  }
  NumstatCounts unstaged;
  if (any_unstaged) unstaged = VM_TRY(unstaged_run.get());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WorkingTreeStatusEntry& entry = entries[i];
    if (auto found = staged.find(entry.path); found != staged.end()) {
      entry.staged_additions = found->second.first;
      entry.staged_deletions = found->second.second;
    }
    if (auto found = unstaged.find(entry.path); found != unstaged.end()) {
      entry.unstaged_additions = found->second.first;
      entry.unstaged_deletions = found->second.second;
      continue;
    }
    if (entry.untracked) {
      entry.unstaged_additions = untracked_lines[i];
      entry.unstaged_deletions = 0;
    }
  }
  return {};
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_kept_counts(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, const StatusRecordsRead& read_status,
    bool* counts_pending) {
  // The kept counts' files are stated while the status is read, and new untracked files are
  // read as soon as git has listed them.
  const auto read_started = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  auto ahead = start_beside(look_ahead_of_status, std::cref(repository), std::ref(cache),
                            std::cref(worktree_root));
  std::future<std::shared_ptr<const UntrackedCountsAhead>> untracked_ahead;
  const auto count_listed = [&](std::span<const std::string> listed) {
    if (!worktree_root) return;
    untracked_ahead =
        start_beside([&repository, &cache, &worktree_root, read_started,
                      paths = std::vector<std::string>(listed.begin(), listed.end())] {
          return count_untracked_ahead(repository, cache, *worktree_root, paths, read_started);
        });
  };
  // A first poll counts the files that differ from the index while the status compares them,
  // unless the reply may go out before every count: then git's status has the cores to itself,
  // and whatever is left to count after it is counted in the background.
  const bool may_defer = counts_pending != nullptr && unstaged_counts_deferred();
  std::future<std::shared_ptr<const ChangedCountsAhead>> changed_ahead;
  if (worktree_root && take_first_poll(repository, cache) && !may_defer)
    changed_ahead = start_beside(count_changed_files_ahead, std::cref(repository),
                                 std::cref(*worktree_root), read_started);
  ReadBesideStatus beside;
  StatusRead read = VM_TRY(read_status(count_listed));
  if (may_defer) {
    beside.counts_deadline = counts_deadline(started, std::chrono::steady_clock::now());
    beside.counts_pending = counts_pending;
  }
  std::shared_ptr<const KeptCountsAhead> looked = ahead.get();
  beside.stats = looked.get();
  beside.untracked = answer_when_asked(untracked_ahead);
  beside.changed = answer_when_asked(changed_ahead);
  VM_TRY(
      apply_kept_line_counts(repository, cache, worktree_root, read.entries, read.records, beside));
  return std::move(read.entries);
}

Result<std::vector<WorkingTreeStatusEntry>> read_cli_status_with_counts(
    const std::filesystem::path& repository, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root, bool* counts_pending) {
  return read_status_with_kept_counts(
      repository, cache, worktree_root,
      [&](const UntrackedListed& listed) {
        return read_polled_status(repository, cache, worktree_root, listed);
      },
      counts_pending);
}

Result<std::vector<WorkingTreeStatusEntry>> working_tree_status_with_counts(
    const std::filesystem::path& repository) {
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_with_ignored(repository));
  VM_TRY(apply_line_counts(repository, std::nullopt, entries));
  return entries;
}

}  // namespace vellumark
