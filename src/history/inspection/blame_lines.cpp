/*
 * Runs git blame and turns its line-by-line output into one record for each wanted line that git
 * reports. One path starts from the lines a patch removed, folds them into runs of neighbouring
 * numbers and blames those against a revision or against contents passed in. The other takes a
 * line range from a request and blames it at the commit its revision resolves to. Both end in the
 * same parser, which is given the set of wanted line numbers. The patch path answers trouble with
 * an empty list, the request path with an error.
 */
#include "history/inspection/blame_lines.h"

#include <algorithm>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_blame.h"
#include "history/inspection/commit_resolution.h"
#include "history/inspection/diff_words.h"
#include "history/inspection/patch_diff.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// An empty word passes too; the length test in is_object_id is what rules it out.
bool is_hex(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// A full object id: 40 hexadecimal digits, or 64 in a repository of the newer object format.
bool is_object_id(std::string_view word) {
  return (word.size() == 40 || word.size() == 64) && is_hex(word);
}

std::string_view without_carets(std::string_view word) {
  while (word.starts_with('^')) word.remove_prefix(1);
  return word;
}

// Where a blame ended: git's own outcome, or why it never ran.
struct BlameRun {
  // run_blame sets exactly one of the two, so a reader that finds no output may dereference
  // start_failure unchecked.
  std::optional<GitOutput> output;
  std::optional<AppError> start_failure;
};

// Only a git that did not start becomes a start_failure; other errors of run_git are returned as
// this function's own error. A git that ran and failed still counts as output, so callers must
// also ask succeeded().
Result<BlameRun> run_blame(const GitRun& run) {
  Result<GitOutput> output = run_git(run);
  if (!output && output.error().git_failure() == GitFailure::NotStarted) {
    return BlameRun{std::nullopt, std::move(output).error()};
  }
  return BlameRun{VM_TRY(std::move(output)), std::nullopt};
}

}  // namespace

bool blame_range_is_valid(std::uint64_t start_line, std::uint64_t end_line) {
  // The order of the tests matters: the unsigned subtraction would wrap if end_line were below
  // start_line. The limit is on the difference, so a range may hold kMaxBlameLineSpan + 1 lines.
  return start_line >= 1 && start_line <= end_line && end_line - start_line <= kMaxBlameLineSpan;
}

// An entry stays in `open` from its header to its tab line and is kept only there, so one cut off
// by the end of the text is dropped.
std::vector<BlameLine> parse_line_porcelain(std::string_view text,
                                            const std::unordered_set<std::uint64_t>& wanted) {
  std::vector<BlameLine> lines;
  std::optional<BlameLine> open;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The blamed line's own text comes after a tab and closes the entry, whatever it reads
    // like: a text shaped like a header must not open one.
    if (line.starts_with('\t')) {
      if (open && wanted.contains(open->line)) lines.push_back(std::move(*open));
      open.reset();
      continue;
    }
    std::vector<std::string_view> words = split_unicode_words(line);
    if (words.size() >= 3 && is_object_id(without_carets(words[0]))) {
      if (std::optional<std::uint64_t> number = parse_unsigned_decimal(words[2])) {
        BlameLine entry;
        entry.commit = std::string(without_carets(words[0]));
        entry.line = *number;
        // An unreadable original line becomes 0, which is no real line number, and the entry is
        // kept.
        entry.original_line = parse_unsigned_decimal(words[1]).value_or(0);
        open = std::move(entry);
        continue;
      }
    }
    if (!open) continue;
    // The space in the prefix keeps "author-mail" and "author-time" from being taken for the name.
    if (line.starts_with("author ")) {
      open->author_name = std::string(line.substr(7));
    } else if (line.starts_with("author-time ")) {
      open->authored_at = parse_signed_decimal(line.substr(12)).value_or(0);
    } else if (line.starts_with("summary ")) {
      open->subject = std::string(line.substr(8));
    }
  }
  return lines;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> removed_line_runs(
    const std::vector<PatchLine>& lines) {
  std::vector<std::uint64_t> numbers;
  for (const PatchLine& line : lines) {
    if (line.kind == PatchLineKind::Deletion && line.old_line && *line.old_line > 0)
      numbers.push_back(*line.old_line);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  for (std::uint64_t number : numbers) {
    if (!runs.empty() && runs.back().second + 1 == number) {
      runs.back().second = number;
    } else {
      runs.emplace_back(number, number);
    }
  }
  return runs;
}

namespace {

// The blamed lines of a run over the removed lines' ranges; empty on any trouble.
std::vector<BlameLine> blame_removed_lines(
    const GitRun& run, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs) {
  Result<BlameRun> blamed = run_blame(run);
  if (!blamed || !blamed->output || !blamed->output->succeeded()) return {};
  std::unordered_set<std::uint64_t> wanted;
  for (const auto& [first, last] : runs) {
    for (std::uint64_t number = first; number <= last; ++number) wanted.insert(number);
  }
  return parse_line_porcelain(text::to_utf8_lossy(blamed->output->stdout_bytes), wanted);
}

}  // namespace

std::vector<BlameLine> blame_line_range(const std::filesystem::path& repository,
                                        const std::optional<std::string>& revision,
                                        std::string_view path,
                                        const std::vector<PatchLine>& lines) {
  if (!revision || path_holds_nul(path)) return {};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs = removed_line_runs(lines);
  // Without removed lines there is nothing to ask for, so git is not started.
  if (runs.empty()) return {};
  return blame_removed_lines(blame_run(repository, runs, *revision, path), runs);
}

std::vector<BlameLine> blame_line_range_in_contents(const std::filesystem::path& repository,
                                                    std::string_view contents,
                                                    std::string_view path,
                                                    const std::vector<PatchLine>& lines) {
  if (path_holds_nul(path)) return {};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs = removed_line_runs(lines);
  if (runs.empty()) return {};
  return blame_removed_lines(blame_contents_run(repository, runs, contents, path), runs);
}

Result<LineBlameResult> query_line_blame_work(const CallContext& call,
                                              const LineBlameRequest& request) {
  if (!blame_range_is_valid(request.start_line, request.end_line))
    return std::unexpected(AppError::refused("invalid blame line range"));
  if (path_holds_nul(request.file_path)) return std::unexpected(path_with_nul_error());
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  std::filesystem::path repository = snapshot.path;
  // The blame runs at the resolved id and the result reports that same id, so the two agree even
  // if a branch moves meanwhile.
  CommitWithParents commit = VM_TRY(read_commit_and_parents(repository, request.revision));
  BlameRun run = VM_TRY(run_blame(blame_run(repository, {{request.start_line, request.end_line}},
                                            commit.id, request.file_path)));
  if (!run.output) {
    return std::unexpected(AppError::git_failed_like(
        *run.start_failure, "could not run git blame: " + run.start_failure->payload()));
  }
  if (!run.output->succeeded()) return std::unexpected(git_stderr_failure(*run.output));
  std::unordered_set<std::uint64_t> wanted;
  for (std::uint64_t number = request.start_line; number <= request.end_line; ++number)
    wanted.insert(number);
  LineBlameResult result;
  result.generation = request.generation;
  result.revision = commit.id;
  result.path = request.file_path;
  result.lines = parse_line_porcelain(text::to_utf8_lossy(run.output->stdout_bytes), wanted);
  return result;
}

}  // namespace vellumark
