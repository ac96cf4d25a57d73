/*
 * Reads the files a commit changed against a parent and, when asked, its note. The public entry
 * refuses revisions that look like options, then hands read_two_roads one callback for libgit2 and
 * one for git. The git road takes both listings from one run, cuts and parses them, and joins them
 * into one file list.
 */
#include "history/inspection/commit_files_and_notes.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_commit_diff.h"
#include "git_command/verbs/git_notes.h"
#include "history/inspection/changed_file_parsing.h"
#include "history/inspection/commit_resolution.h"
#include "libgit2/two_roads.h"

namespace vellumark {

Result<CommitFilesAndNote> read_commit_files_and_notes_with_git(
    const std::filesystem::path& repository, std::string_view commit,
    const std::optional<std::string>& parent, bool with_note) {
  // One run prints both listings, so renames and copies are looked for once.
  GitOutput listed =
      VM_TRY(run_git_read(commit_changes_run(repository, std::string(commit), parent)));
  // Both halves are views into `listed`, which must stay alive until the two parsers have copied
  // what they need.
  auto [raw, numstat] = split_raw_and_numstat(listed.stdout_bytes);
  std::vector<RawChangeRecord> records = VM_TRY(parse_changed_file_records(raw));
  DiffStatisticsMap statistics = VM_TRY(parse_diff_numstat_records(numstat));
  CommitFilesAndNote answer;
  answer.files = collect_changed_file_map(records, statistics);
  // The note takes a second git run, skipped when not wanted; an error from it discards the file
  // list too.
  if (with_note) {
    answer.note = VM_TRY(run_git_optional_stdout(note_show_run(repository, std::string(commit))));
  }
  return answer;
}

Result<CommitFilesAndNote> read_commit_files_and_notes(const std::filesystem::path& repository,
                                                       std::string_view commit,
                                                       std::string_view commit_id,
                                                       const std::optional<std::string>& parent,
                                                       bool with_note, bool libgit2_allowed) {
  // git would read a leading "-" as an option, so both revisions are checked before either road
  // starts.
  if (commit.starts_with('-')) return std::unexpected(revision_looks_like_option(commit));
  if (parent && parent->starts_with('-')) {
    return std::unexpected(revision_looks_like_option(*parent));
  }
  static constexpr libgit2::ReadRecord kRecord{
      .kind = "commit_details_read_backend",
      .fields = " scope=files_and_notes metadata_signature_backend=cli"};
  // The library gets the full id and git the revision as given; parent and note flag are the same,
  // so both roads answer the same question.
  return libgit2::read_two_roads(
      libgit2_allowed, kRecord,
      [&] { return read_commit_files_and_notes_library(repository, commit_id, parent, with_note); },
      [&] { return read_commit_files_and_notes_with_git(repository, commit, parent, with_note); });
}

}  // namespace vellumark
