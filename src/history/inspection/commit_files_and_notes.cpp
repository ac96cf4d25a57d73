#include "history/inspection/commit_files_and_notes.h"

#include "git_command/git_runner.h"
#include "history/inspection/changed_file_parsing.h"
#include "history/inspection/commit_resolution.h"
#include "libgit2/two_roads.h"

namespace vellumark {
namespace {

// The raw listing and the line counts of the change, in one output.
GitArguments listing_arguments(std::string_view commit, const std::optional<std::string>& parent) {
  GitArguments arguments;
  if (parent) {
    arguments = {"diff", "--no-ext-diff", "--no-textconv", "--no-color", "-r", "-M", "-C"};
  } else {
    arguments = {"diff-tree", "--root", "--no-commit-id", "--no-textconv", "--no-color", "-r",
                 "-M",        "-C"};
  }
  arguments.emplace_back("--raw");
  arguments.emplace_back("--numstat");
  arguments.emplace_back("-z");
  arguments.emplace_back("--end-of-options");
  if (parent) arguments.push_back(*parent);
  arguments.emplace_back(commit);
  arguments.emplace_back("--");
  return arguments;
}

}  // namespace

Result<CommitFilesAndNote> read_commit_files_and_notes_with_git(
    const std::filesystem::path& repository, std::string_view commit,
    const std::optional<std::string>& parent, bool with_note) {
  // One run prints both listings, so renames and copies are looked for once.
  GitOutput listed =
      VM_TRY(run_git_read(repository_run(repository, listing_arguments(commit, parent))));
  auto [raw, numstat] = split_raw_and_numstat(listed.stdout_bytes);
  std::vector<RawChangeRecord> records = VM_TRY(parse_changed_file_records(raw));
  DiffStatisticsMap statistics = VM_TRY(parse_diff_numstat_records(numstat));
  CommitFilesAndNote answer;
  answer.files = collect_changed_file_map(records, statistics);
  if (with_note) {
    answer.note = VM_TRY(run_git_optional_stdout(
        repository_run(repository, {"notes", "show", "--end-of-options", std::string(commit)})));
  }
  return answer;
}

Result<CommitFilesAndNote> read_commit_files_and_notes(const std::filesystem::path& repository,
                                                       std::string_view commit,
                                                       std::string_view commit_id,
                                                       const std::optional<std::string>& parent,
                                                       bool with_note, bool libgit2_allowed) {
  if (commit.starts_with('-')) return std::unexpected(revision_looks_like_option(commit));
  if (parent && parent->starts_with('-')) {
    return std::unexpected(revision_looks_like_option(*parent));
  }
  static constexpr libgit2::ReadRecord kRecord{
      .kind = "commit_details_read_backend",
      .fields = " scope=files_and_notes metadata_signature_backend=cli"};
  return libgit2::read_two_roads(
      libgit2_allowed, kRecord,
      [&] { return read_commit_files_and_notes_library(repository, commit_id, parent, with_note); },
      [&] { return read_commit_files_and_notes_with_git(repository, commit, parent, with_note); });
}

}  // namespace vellumark
