#include "history/history_totals.h"

#include <charconv>
#include <optional>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "history/history_record_read.h"
#include "history/library/history_read_candidate.h"
#include "history/library/history_totals_library.h"
#include "libgit2/two_roads.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A full object id: 40 hexadecimal digits, or 64 in a SHA-256 repository.
bool is_commit_header(std::string_view line) {
  if (line.size() != 40 && line.size() != 64) return false;
  for (char c : line)
    if (!is_hex_digit(c)) return false;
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
  if (commits.empty()) return {};
  // The first-parent change of each given commit and no other, in a format no setting moves.
  GitArguments options = {"--no-walk", "--first-parent", "--numstat", "--format=%H",
                          "--no-renames"};
  options.insert(options.end(), kPinnedDiffFlags.begin(), kPinnedDiffFlags.end());
  std::vector<std::string> ids;
  ids.reserve(commits.size());
  for (const HistoryCommit& commit : commits) ids.push_back(commit.id);
  GitOutput output = VM_TRY(run_git(show_run(path, std::move(options), ids)));
  VM_TRY(ensure_git_success(output));
  HistoryTotalsTable table = parse_history_totals_output(output.stdout_bytes);
  for (HistoryCommit& commit : commits) {
    auto entry = table.find(commit.id);
    if (entry == table.end())
      return std::unexpected(AppError::git_failed(std::string(kUnexpectedTotalsOutput)));
    commit.additions = entry->second.first;
    commit.deletions = entry->second.second;
  }
  return {};
}

Result<void> fill_history_totals(const std::filesystem::path& path,
                                 std::span<HistoryCommit> commits,
                                 HistoryReadCandidate* candidate) {
  if (commits.empty()) return {};
  if (!candidate) return cli_history_totals(path, commits);

  static constexpr libgit2::ReadRecord kRecord{
      .kind = "history_stats_read_backend",
      .fields = " scope=non_merge_totals merge_stats_backend=cli"};
  Result<std::vector<HistoryTotalsEntry>> entries = libgit2::try_library_road(
      kRecord, [&] { return libgit2_history_totals(*candidate, commits); });
  // After a refusal git counts every commit; otherwise only the merges the library left to it.
  if (!entries || entries->size() != commits.size()) return cli_history_totals(path, commits);

  std::vector<HistoryCommit> merges;
  for (std::size_t i = 0; i < commits.size(); ++i)
    if ((*entries)[i].kind == HistoryTotalsEntry::Kind::merge) {
      HistoryCommit copy;  // git needs only the id
      copy.id = commits[i].id;
      merges.push_back(std::move(copy));
    }
  VM_TRY(cli_history_totals(path, merges));

  std::size_t next_merge = 0;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    const HistoryTotalsEntry& entry = (*entries)[i];
    if (entry.kind == HistoryTotalsEntry::Kind::totals) {
      commits[i].additions = entry.additions;
      commits[i].deletions = entry.deletions;
      continue;
    }
    if (next_merge == merges.size())
      return std::unexpected(AppError::git_failed(std::string(kMissingMergeTotals)));
    commits[i].additions = merges[next_merge].additions;
    commits[i].deletions = merges[next_merge].deletions;
    ++next_merge;
  }
  return {};
}

}  // namespace vellumark
