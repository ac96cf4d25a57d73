#include "history/history_record_read.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "history/inspection/inspection_text.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kUnexpectedOutput = "unexpected commit history output";
constexpr std::string_view kInvalidTimestamp = "invalid commit timestamp";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string without_trailing_newlines(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> root_arguments(std::span<const HistoryRoot> roots) {
  std::vector<std::string> names;
  names.reserve(roots.size());
  for (const HistoryRoot& root : roots) names.push_back(root.full_name);
  return names;
}

// lossy_text_trim_leading_newlines is shared with the inspection reads and defined with their
// text helpers.

std::string branch_name_from_reference(std::string_view full_name) {
  constexpr std::string_view kHeads = "refs/heads/";
  constexpr std::string_view kRemotes = "refs/remotes/";
  if (full_name.starts_with(kHeads)) return std::string(full_name.substr(kHeads.size()));
  if (full_name.starts_with(kRemotes)) {
    std::string_view rest = full_name.substr(kRemotes.size());
    std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) return std::string(rest.substr(slash + 1));
  }
  return std::string(full_name);
}

Result<void> ensure_git_success(const GitOutput& output) {
  if (output.succeeded()) return {};
  return std::unexpected(git_stderr_failure(output));
}

CommitDecorations build_commit_decorations(std::span<const ReferenceEntry> references) {
  CommitDecorations decorations;
  for (const ReferenceEntry& reference : references) {
    const std::string& key = reference.peeled_target ? *reference.peeled_target : reference.target;
    decorations[key].push_back(CommitReference{
        .kind = reference.kind,
        .name = reference.display_name,
        .local = reference.local,
        .remote_names = reference.remote_names,
        .upstream = reference.upstream,
        .ahead = reference.ahead,
        .behind = reference.behind,
    });
  }
  for (auto& [id, list] : decorations) {
    std::stable_sort(list.begin(), list.end(),
                     [](const CommitReference& a, const CommitReference& b) {
                       if (a.kind != b.kind) return a.kind < b.kind;
                       return a.name < b.name;  // std::string compares bytes as unsigned
                     });
  }
  return decorations;
}

Result<HistoryCommit> build_history_commit_record(const HistoryRecordFields& fields,
                                                  const CommitDecorations& decorations) {
  std::array<std::string, kHistoryRecordFieldCount> text;
  for (std::size_t i = 0; i < kHistoryRecordFieldCount; ++i)
    text[i] = lossy_text_trim_leading_newlines(fields[i]);
  std::optional<std::int64_t> authored_at = git_signed_seconds(text[4]);
  if (!authored_at) return std::unexpected(AppError::git_failed(std::string(kInvalidTimestamp)));

  HistoryCommit commit;
  commit.id = std::move(text[0]);
  // Ids are ASCII, so seven bytes are seven characters.
  commit.short_id = commit.id.substr(0, 7);
  commit.parents = unicode_space_segments(text[1]);
  commit.author = {std::move(text[2]), std::move(text[3]), *authored_at};
  commit.subject = without_trailing_newlines(std::move(text[5]));
  commit.body = without_trailing_newlines(std::move(text[6]));
  if (auto found = decorations.find(commit.id); found != decorations.end())
    commit.references = found->second;
  commit.lane = 0;
  commit.lane_count = 1;
  return commit;
}

Result<std::vector<HistoryCommit>> parse_commit_history_records(
    std::string_view output, const CommitDecorations& decorations) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t nul = output.find('\0', start);
    if (nul == std::string_view::npos) {
      fields.push_back(output.substr(start));
      break;
    }
    fields.push_back(output.substr(start, nul - start));
    start = nul + 1;
  }
  if (!fields.empty() && std::all_of(fields.back().begin(), fields.back().end(), is_ascii_space))
    fields.pop_back();
  if (fields.size() % kHistoryRecordFieldCount != 0)
    return std::unexpected(AppError::git_failed(std::string(kUnexpectedOutput)));

  std::vector<HistoryCommit> commits;
  commits.reserve(fields.size() / kHistoryRecordFieldCount);
  for (std::size_t at = 0; at < fields.size(); at += kHistoryRecordFieldCount) {
    HistoryRecordFields group;
    std::copy_n(fields.begin() + static_cast<std::ptrdiff_t>(at), kHistoryRecordFieldCount,
                group.begin());
    commits.push_back(VM_TRY(build_history_commit_record(group, decorations)));
  }
  return commits;
}

Result<std::vector<HistoryCommit>> read_cli_history_records(const std::filesystem::path& path,
                                                            std::span<const HistoryRoot> roots,
                                                            std::uint64_t offset,
                                                            std::uint64_t count,
                                                            const CommitDecorations& decorations) {
  // git reads --skip and --max-count as a C int, and a larger number wraps into "no skip": an
  // offset past that cannot be inside any history, so it is past the end.
  constexpr std::uint64_t kGitCountLimit = std::numeric_limits<std::int32_t>::max();
  if (offset > kGitCountLimit) return std::vector<HistoryCommit>{};
  // Without revisions git log would walk HEAD, which is no root of this walk.
  if (roots.empty()) return std::vector<HistoryCommit>{};
  count = std::min(count, kGitCountLimit);
  // The format is pinned against the user's configuration: no colour, no signature check
  // output, UTF-8 messages; roots come after --end-of-options and "--" closes the revisions,
  // so a root can never be read as an option or a file named like it as a path.
  GitOutput output = VM_TRY(run_git(history_records_run(
      path, root_arguments(roots), WalkWindow{.skip = offset, .max_count = count})));
  VM_TRY(ensure_git_success(output));
  return parse_commit_history_records(output.stdout_bytes, decorations);
}

Result<std::vector<HistoryCommit>> read_cli_history_records_by_id(
    const std::filesystem::path& path, std::span<const std::string> ids,
    const CommitDecorations& decorations) {
  if (ids.empty()) return std::vector<HistoryCommit>{};
  // Each id once, in the order given: no walk of their ancestors. Ids of a walk are listed to
  // git on its standard input; anything else goes on the command line, after its guards.
  std::optional<std::string> listed = listed_object_ids(ids);
  GitOutput output = VM_TRY(run_git(listed ? listed_history_records_run(path, *listed)
                                           : history_records_of_run(path, ids)));
  VM_TRY(ensure_git_success(output));
  return parse_commit_history_records(output.stdout_bytes, decorations);
}

}  // namespace vellumark
