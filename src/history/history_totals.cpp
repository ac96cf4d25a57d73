#include "history/history_totals.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/local_objects_only.h"
#include "git_command/verbs/git_log.h"
#include "history/history_record_read.h"
#include "history/history_totals_cache.h"
#include "history/library/history_read_candidate.h"
#include "history/library/page_totals_counter.h"
#include "libgit2/two_roads.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// A full object id: 40 hexadecimal digits, or 64 in a SHA-256 repository.
bool is_commit_header(std::string_view line) {
  if (line.size() != 40 && line.size() != 64) return false;
  for (char c : line)
    if (!text::is_ascii_hex_digit(c)) return false;
  return true;
}

std::string_view trim_ascii_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// An unsigned decimal with at most one leading "+"; "-" (binary) and anything else is none.
std::optional<std::uint64_t> numstat_count(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

void add_numstat_line(std::string_view line, std::pair<std::uint64_t, std::uint64_t>& totals) {
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return;
  std::string_view rest = line.substr(tab + 1);
  std::optional<std::uint64_t> added = numstat_count(line.substr(0, tab));
  std::optional<std::uint64_t> deleted = numstat_count(rest.substr(0, rest.find('\t')));
  if (!added || !deleted) return;
  totals.first += *added;
  totals.second += *deleted;
}

}  // namespace

std::optional<std::vector<std::string>> numstat_output_folders(std::string_view output) {
  std::set<std::string> folders;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    std::size_t first = line.find('\t');
    std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view file = line.substr(second + 1);
    if (file.starts_with('"')) return std::nullopt;
    while (true) {
      std::size_t slash = file.rfind('/');
      file = slash == std::string_view::npos ? std::string_view() : file.substr(0, slash);
      if (!folders.emplace(file).second || file.empty()) break;
    }
  }
  return std::vector<std::string>(folders.begin(), folders.end());
}

HistoryTotalsTable parse_history_totals_output(std::string_view output) {
  HistoryTotalsTable table;
  std::pair<std::uint64_t, std::uint64_t>* current = nullptr;
  std::string text = text::to_utf8_lossy(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = trim_ascii_space(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    if (is_commit_header(line)) {
      current = &table.try_emplace(std::string(line)).first->second;
    } else if (current) {
      add_numstat_line(line, *current);
    }
  }
  return table;
}

Result<void> cli_history_totals(const std::filesystem::path& path,
                                std::span<HistoryCommit> commits) {
  return cli_history_totals(path, commits, nullptr, nullptr);
}

namespace {

// One git run for the commits: its output, or nothing where git finished with an error.
Result<std::optional<std::string>> run_totals(const std::filesystem::path& path,
                                              std::span<const HistoryCommit> commits) {
  std::vector<std::string> ids;
  ids.reserve(commits.size());
  for (const HistoryCommit& commit : commits) ids.push_back(commit.id);
  // In a partial clone, what the repository lacks stays uncounted rather than fetched.
  GitOutput output = VM_TRY(run_git(local_objects_only(first_parent_totals_run(path, ids))));
  if (!output.succeeded()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(output.stdout_bytes));
}

// The totals of the commits, and the output of the runs that gave them. Where git fails for
// a set of commits (an object it cannot read, say a tree a branch names that is gone), each
// half is counted again, down to the commit git cannot count: that one keeps 0 and 0 and is
// listed in `unknown`, as git log still lists it.
Result<void> count_in_halves(const std::filesystem::path& path, std::span<HistoryCommit> commits,
                             std::string& outputs, std::vector<std::string>& unknown) {
  std::optional<std::string> output = VM_TRY(run_totals(path, commits));
  if (output) {
    HistoryTotalsTable table = parse_history_totals_output(*output);
    for (HistoryCommit& commit : commits) {
      auto entry = table.find(commit.id);
      if (entry == table.end())
        return std::unexpected(AppError::git_failed(std::string(kUnexpectedTotalsOutput)));
      commit.additions = entry->second.first;
      commit.deletions = entry->second.second;
    }
    outputs += *output;
    return {};
  }
  if (commits.size() == 1) {
    commits.front().additions = 0;
    commits.front().deletions = 0;
    unknown.push_back(commits.front().id);
    return {};
  }
  const std::size_t half = commits.size() / 2;
  VM_TRY(count_in_halves(path, commits.first(half), outputs, unknown));
  return count_in_halves(path, commits.subspan(half), outputs, unknown);
}

}  // namespace

Result<void> cli_history_totals(const std::filesystem::path& path, std::span<HistoryCommit> commits,
                                std::optional<std::vector<std::string>>* folders,
                                std::vector<std::string>* unknown) {
  if (commits.empty()) return {};
  std::string outputs;
  std::vector<std::string> not_counted;
  VM_TRY(count_in_halves(path, commits, outputs, not_counted));
  // Not one commit counted: where git cannot even show the first commit without its changes,
  // git itself fails (a setting it refuses, say), not the commits' objects.
  if (not_counted.size() == commits.size()) {
    GitOutput shown = VM_TRY(run_git(shown_commit_ids_run(path, {{commits.front().id}})));
    VM_TRY(ensure_git_success(shown));
  }
  if (folders) *folders = numstat_output_folders(outputs);
  if (unknown) *unknown = std::move(not_counted);
  return {};
}

Result<void> fill_history_totals(const std::filesystem::path& path, RepositoryCache& kept,
                                 std::span<HistoryCommit> commits,
                                 HistoryReadCandidate* candidate) {
  if (commits.empty()) return {};
  std::optional<TotalsCacheSession> cache = TotalsCacheSession::open(path, kept);
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    std::optional<CountedTotals> kept = cache ? cache->find(commits[i].id) : std::nullopt;
    if (!kept) {
      missing.push_back(i);
      continue;
    }
    commits[i].additions = kept->additions;
    commits[i].deletions = kept->deletions;
  }
  if (missing.empty()) return {};

  auto read_started = std::chrono::system_clock::now();
  std::vector<HistoryCommit> uncounted;
  uncounted.reserve(missing.size());
  for (std::size_t i : missing) {
    HistoryCommit copy;  // the counts need only the id
    copy.id = commits[i].id;
    uncounted.push_back(std::move(copy));
  }
  std::vector<std::pair<std::string, CountedTotals>> counted;
  std::vector<std::string> folders;
  std::vector<HistoryCommit> for_git;
  std::vector<std::size_t> for_git_at;
  std::optional<PageTotalsCount> library;
  if (candidate) {
    static constexpr libgit2::ReadRecord kRecord{
        .kind = "history_stats_read_backend",
        .fields = " scope=page_totals merge_stats_backend=cli",
    };
    Result<PageTotalsCount> answer = libgit2::try_library_road(
        kRecord, [&] { return count_page_totals(*candidate, uncounted); },
        [](const PageTotalsCount&) {
          return std::string(" scope=page_totals merge_stats_backend=libgit2");
        });
    if (answer && answer->totals.size() == uncounted.size()) library = std::move(*answer);
  }
  // Where libgit2 did not count, a partial clone's commits whose objects are missing are found
  // first: git would fail on each of them, and the others would be counted in halves.
  std::vector<bool> lacking =
      library ? std::move(library->missing_objects) : missing_objects_of(path, uncounted);
  std::vector<CountedTotals> totals(uncounted.size());
  std::vector<std::string> unknown;
  for (std::size_t k = 0; k < uncounted.size(); ++k) {
    if (library && library->totals[k]) {
      totals[k] = *library->totals[k];
      continue;
    }
    if (k < lacking.size() && lacking[k]) {
      unknown.push_back(uncounted[k].id);
      continue;
    }
    for_git.push_back(uncounted[k]);
    for_git_at.push_back(k);
  }
  if (library) folders = std::move(library->folders);
  // What libgit2 could not count goes to git in one run.
  if (!for_git.empty()) {
    std::optional<std::vector<std::string>> git_folders;
    std::vector<std::string> git_unknown;
    VM_TRY(cli_history_totals(path, for_git, &git_folders, &git_unknown));
    unknown.insert(unknown.end(), git_unknown.begin(), git_unknown.end());
    for (std::size_t g = 0; g < for_git.size(); ++g)
      totals[for_git_at[g]] = CountedTotals{for_git[g].additions, for_git[g].deletions};
    if (!git_folders) {
      cache.reset();  // a path git quoted names no folder to watch
    } else {
      folders.insert(folders.end(), git_folders->begin(), git_folders->end());
    }
  }
  counted.reserve(missing.size());
  for (std::size_t k = 0; k < missing.size(); ++k) {
    commits[missing[k]].additions = totals[k].additions;
    commits[missing[k]].deletions = totals[k].deletions;
    // What git could not count is not kept: its objects may come back (a fetch, say).
    if (std::ranges::find(unknown, uncounted[k].id) == unknown.end())
      counted.emplace_back(uncounted[k].id, totals[k]);
  }
  if (cache) cache->keep(counted, folders, read_started);
  return {};
}

}  // namespace vellumark
