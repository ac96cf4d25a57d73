/*
 * Turns revision texts into full commit ids, with their parents where asked, by running git and
 * reading its output. resolve_commit_pair sends two revisions through one batch process and
 * matches answers to questions by line position. read_commit_and_parents handles a single
 * revision, asks the library first where that is allowed, and otherwise passes the revision to git
 * as an argument. Because of these different routes, each function checks its input for different
 * characters before git runs.
 */
#include "history/inspection/commit_resolution.h"

#include <utility>

#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "history/inspection/inspection_text.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kUnresolved = "could not resolve commit";

std::string lossy_trimmed(std::string_view bytes) {
  std::string text = text::to_utf8_lossy(bytes);
  return std::string(trim_unicode_space(text));
}

bool splits_a_batch_line(std::string_view revision) {
  // The length is given because a plain C string would end at the NUL and leave it out of the
  // search.
  return revision.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos;
}

}  // namespace

// The lines are views into text, so the caller must keep that buffer alive while using them.
// "a\r\nb\n" with limit 2 gives "a" and "b"; the final line feed adds no empty line.
std::vector<std::string_view> answer_lines(std::string_view text, std::size_t limit) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < limit) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

AppError revision_looks_like_option(std::string_view revision) {
  return AppError::refused("revision must not begin with \"-\": " + text::to_utf8_lossy(revision));
}

Result<std::optional<std::string>> run_git_optional_stdout(const GitRun& run) {
  // Only a failure of the run itself is passed on here; a non-zero exit becomes an empty optional
  // below.
  GitOutput output = VM_TRY(run_git(run));
  if (!output.succeeded()) return std::optional<std::string>();
  std::string text = lossy_trimmed(output.stdout_bytes);
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

Result<std::string> commit_id_from_batch_check_line(std::optional<std::string_view> line) {
  // Git's answer that no such commit exists declines the request; no answer is a fault.
  if (line && line->ends_with(" missing")) {
    return std::unexpected(AppError::refused(std::string(kUnresolved)));
  }
  if (!line || line->empty())
    return std::unexpected(AppError::git_failed(std::string(kUnresolved)));
  return std::string(*line);
}

Result<CommitPair> resolve_commit_pair(const std::filesystem::path& repository,
                                       std::string_view first, std::string_view second) {
  // The revisions travel on standard input, so they can never be options; a line break would
  // make one revision answer for two.
  if (splits_a_batch_line(first) || splits_a_batch_line(second)) {
    return std::unexpected(AppError::refused(std::string(kUnresolved)));
  }
  std::string input;
  // The suffix makes git follow an annotated tag to its commit. One line per revision puts the
  // first answer at index 0 and the second at index 1.
  input.append(first).append("^{commit}\n").append(second).append("^{commit}\n");
  GitOutput output = VM_TRY(run_git_checked(batch_check_run(repository, input)));
  // This string owns the bytes that lines and line_at refer to; the ids are copied out before it
  // goes away.
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  std::vector<std::string_view> lines = answer_lines(text, 2);
  auto line_at = [&](std::size_t index) -> std::optional<std::string_view> {
    if (index < lines.size()) return lines[index];
    return std::nullopt;
  };
  CommitPair pair;
  pair.first = VM_TRY(commit_id_from_batch_check_line(line_at(0)));
  pair.second = VM_TRY(commit_id_from_batch_check_line(line_at(1)));
  return pair;
}

Result<CommitWithParents> read_commit_and_parents(const std::filesystem::path& repository,
                                                  std::string_view revision, bool library_allowed) {
  // Here the revision is a command argument, so the leading dash is checked before either the
  // library or git sees it.
  if (revision.starts_with('-')) return std::unexpected(revision_looks_like_option(revision));
  // An argument holding a NUL would reach git cut short and name another commit.
  if (revision.find('\0') != std::string_view::npos) {
    return std::unexpected(AppError::refused(std::string(kUnresolved)));
  }
  if (library_allowed) {
    // A failed library answer is dropped, not returned, and the same revision then goes to git.
    if (auto stored = read_commit_and_parents_library(repository, revision)) return stored;
  }
  std::string peeled = std::string(revision) + "^{commit}";
  GitOutput output = VM_TRY(run_git_read(commit_and_parents_run(repository, {{peeled}})));
  std::string decoded = text::to_utf8_lossy(output.stdout_bytes);
  std::string_view text = trim_unicode_space(decoded);
  CommitWithParents commit;
  std::size_t nul = text.find('\0');
  // The id ends at the first NUL and the parents follow it: "aa", NUL, "bb cc" gives id "aa" and
  // parents "bb" and "cc". Without a NUL, nul is npos, so the whole text is the id and the parents
  // stay empty.
  commit.id = std::string(text.substr(0, nul));
  if (nul != std::string_view::npos) commit.parents = unicode_space_segments(text.substr(nul + 1));
  if (commit.id.empty()) {
    return std::unexpected(AppError::git_failed("unexpected commit metadata output"));
  }
  return commit;
}

}  // namespace vellumark
