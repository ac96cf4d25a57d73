/*
 * Runs git's first-parent log and turns its records into LineCommit values. One path reads all the
 * output down to a given commit, then cuts the line there and turns it oldest first. The other
 * parses records as they arrive and stops when the caller's test is met, leaving the line newest
 * first. Both use line_commit, whose empty id stands for a record that does not fit the format.
 */
#include "history_actions/first_parent_line.h"

#include <algorithm>
#include <string_view>

#include "git_command/verbs/git_log.h"
#include "history_actions/history_action_git.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

std::vector<std::string> split_ids(std::string_view text) {
  std::vector<std::string> ids;
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    // Empty pieces are skipped, so a root commit's empty parent field gives an empty list.
    if (blank != 0) ids.emplace_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return ids;
}

AppError malformed_line() {
  return AppError::git_failed("unexpected Git first-parent history output");
}

LineCommit line_commit(std::string_view record) {
  std::size_t first = record.find('\x1f');
  // A missing first separator is passed on as npos; adding one to it would wrap to zero and search
  // from the start.
  std::size_t second = first == std::string_view::npos ? first : record.find('\x1f', first + 1);
  if (second == std::string_view::npos) return {};
  return {std::string(record.substr(0, first)),
          split_ids(record.substr(first + 1, second - first - 1)),
          text::to_utf8_lossy(record.substr(second + 1))};
}

// "<id> U+001F <parents> U+001F <subject>" records, NUL-ended, newest first.
Result<std::vector<LineCommit>> parse_line(std::string_view output) {
  std::vector<LineCommit> commits;
  while (!output.empty()) {
    std::size_t end = output.find('\0');
    std::string_view record = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    // One line feed before a record is taken off, or it would become part of the id.
    if (!record.empty() && record.front() == '\n') record.remove_prefix(1);
    if (record.empty()) continue;
    LineCommit commit = line_commit(record);
    if (commit.id.empty()) return std::unexpected(malformed_line());
    commits.push_back(std::move(commit));
  }
  return commits;
}

}  // namespace

Result<std::vector<LineCommit>> read_first_parent_line(const std::filesystem::path& repository,
                                                       const std::string& head,
                                                       const std::string& below) {
  // "^<commit>^@" leaves out every parent of the commit (none of a root). The commits above it
  // on the line descend from it, so no parent's history can hide one of them.
  const std::vector<std::string> revisions = {head, "^" + below + "^@"};
  GitOutput output = VM_TRY(run_git_checked(first_parent_commits_run(repository, revisions)));
  return parse_line(output.stdout_bytes);
}

FirstParentWalk cut_first_parent_line(std::vector<LineCommit> line, const std::string& commit) {
  FirstParentWalk walk;
  // The top is noted before the search, so a caller can tell which HEAD was walked even when the
  // commit is not found.
  if (!line.empty()) walk.top = line.front().id;
  auto found = std::ranges::find(line, commit, &LineCommit::id);
  if (found == line.end()) return walk;
  // The line may reach below the commit when it was read down to another name. For D, C, B, A cut
  // at B, A is erased and the reversal gives B, C, D.
  line.erase(std::next(found), line.end());
  std::ranges::reverse(line);
  walk.line = std::move(line);
  return walk;
}

Result<std::optional<std::vector<LineCommit>>> first_parent_line_down_to(
    const std::filesystem::path& repository, const std::string& head, const std::string& commit) {
  return cut_first_parent_line(VM_TRY(read_first_parent_line(repository, head, commit)), commit)
      .line;
}

Result<std::vector<LineCommit>> first_parent_line_until(
    const std::filesystem::path& repository, const std::string& head,
    const std::function<bool(const LineCommit&)>& enough) {
  const std::vector<std::string> revisions = {head};
  GitRun run = first_parent_commits_ended_run(repository, revisions);
  std::vector<LineCommit> line;
  bool done = false;
  bool malformed = false;
  NulRecordSplitter splitter(1, [&](std::span<const std::string_view> fields) -> Result<void> {
    // One chunk of output can hold more records after the one that met the test; they are ignored,
    // so the line ends at that commit.
    if (done) return {};
    std::string_view record = fields.front();
    if (!record.empty() && record.front() == '\n') record.remove_prefix(1);
    line.push_back(line_commit(record));
    if (line.back().id.empty()) {
      malformed = true;
      return std::unexpected(malformed_line());
    }
    done = enough(line.back());
    return {};
  });
  GitStdoutSink sink;
  // Answering false ends the reading, either because the test was met or because a record was
  // malformed.
  sink.take = [&](std::string_view bytes) { return splitter.take(bytes).has_value() && !done; };
  run.stdout_sink = &sink;
  // The exit status is not checked at once, since a run cut short on purpose may not count as
  // succeeded. The malformed and finished cases are settled first, and only a run that was left to
  // end is judged by its status.
  GitOutput output = VM_TRY(run_git(run));
  if (malformed) return std::unexpected(malformed_line());
  if (done) return line;
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  return line;
}

}  // namespace vellumark
