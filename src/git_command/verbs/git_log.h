#pragma once

// "git log", "git show" and "git rev-list": commit walks and commit records.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// What no setting of the user may change in a record read: no colour, no signature check
// output, messages in UTF-8.
inline const GitArguments kPinnedRecordFlags = {"--no-color", "--no-show-signature",
                                                "--encoding=UTF-8"};
// What a diff inside a record read must not depend on: no external diff or textconv driver.
inline const GitArguments kPinnedDiffFlags = {"--no-ext-diff", "--no-textconv", "--no-color"};

// The verb, the options, then the revisions after "--end-of-options" (none without
// revisions) and "--", so that a revision can never be read as an option nor a file named
// like one as a path.
GitRun revision_walk_run(const std::filesystem::path& repository, std::string_view verb,
                         GitArguments options, std::span<const std::string> revisions);

// "log" with the pinned record flags and the given options.
GitRun log_run(const std::filesystem::path& repository, GitArguments options,
               std::span<const std::string> revisions);
// "log" of the listed commits, in the order listed and each once, with no walk of their
// ancestors: the pinned record flags, the given options and "--no-walk=unsorted". The ids go to
// git's standard input, one a line. Read from there git takes each as an object at once; on the
// command line it would also look for refs named like each one, a dozen file lookups an id.
// `listed_ids` (see `listed_object_ids`) must outlive the run.
GitRun log_of_listed_commits_run(const std::filesystem::path& repository, GitArguments options,
                                 std::string_view listed_ids);
// The ids one a line for `log_of_listed_commits_run`; nothing when one of them is not a full
// object id, so that no line can be read as an option.
std::optional<std::string> listed_object_ids(std::span<const std::string> ids);
// "show" the same way.
GitRun show_run(const std::filesystem::path& repository, GitArguments options,
                std::span<const std::string> revisions);
// "rev-list" (ids only: nothing to pin).
GitRun rev_list_run(const std::filesystem::path& repository, GitArguments options,
                    std::span<const std::string> revisions);
// "rev-list" of the revisions listed on its standard input (see `listed_walk_revisions`);
// `listed` must outlive the run.
GitRun rev_list_of_listed_run(const std::filesystem::path& repository, GitArguments options,
                              std::string_view listed);
// Full ids one a line for `rev_list_of_listed_run`, those of `excluded` with "^" before them;
// nothing when one of them is not a full object id, so that no line can be read as an option
// or a name.
std::optional<std::string> listed_walk_revisions(std::span<const std::string> included,
                                                 std::span<const std::string> excluded);

// Walks named for what they read: the options are the verb's, the caller gives the revisions.
// How many commits the revisions reach: one number on a line.
GitRun commit_count_run(const std::filesystem::path& repository,
                        std::span<const std::string> revisions);
// The ids the revisions reach, oldest first in topological order, one a line.
GitRun commit_ids_oldest_first_run(const std::filesystem::path& repository,
                                   std::span<const std::string> revisions);
// The newest `count` ids of the first-parent chain, newest first, one a line.
GitRun first_parent_ids_run(const std::filesystem::path& repository,
                            std::span<const std::string> revisions, std::size_t count);
// The commits of the ancestry path, oldest first in topological order, each on a line as its
// id and its parents' ids, blank-separated.
GitRun ancestry_path_with_parents_run(const std::filesystem::path& repository,
                                      std::span<const std::string> revisions);
// The commits listed on standard input (see `listed_walk_revisions`), each on a line as its id
// and its parents' ids; `listed` must outlive the run.
GitRun listed_commits_with_parents_run(const std::filesystem::path& repository,
                                       std::string_view listed);
// The whole message of the newest commit the revisions reach.
GitRun newest_commit_message_run(const std::filesystem::path& repository,
                                 std::span<const std::string> revisions);
// The subject of each given commit, one a line.
GitRun commit_subjects_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions);
// The subject, a NUL and the body of the given commit.
GitRun commit_subject_and_body_run(const std::filesystem::path& repository,
                                   std::span<const std::string> revisions);
// Each commit the revisions reach, newest first, as its id, a 0x1f and its subject, the
// records NUL-separated; the newest `max_count` at most when given.
GitRun commits_with_subjects_run(const std::filesystem::path& repository,
                                 std::span<const std::string> revisions,
                                 std::optional<std::size_t> max_count);
// The same records oldest first.
GitRun commits_with_subjects_oldest_first_run(const std::filesystem::path& repository,
                                              std::span<const std::string> revisions);
// Each commit oldest first as its id, its parents' ids (blank-separated) and its subject,
// 0x1f between the fields, the records NUL-separated.
GitRun commits_with_parents_oldest_first_run(const std::filesystem::path& repository,
                                             std::span<const std::string> revisions);
// The first-parent chain newest first, records as `commits_with_parents_oldest_first_run`.
GitRun first_parent_commits_run(const std::filesystem::path& repository,
                                std::span<const std::string> revisions);
// The same chain with every record ended by a NUL (the next record starts with a line feed),
// for a reader that stops part way.
GitRun first_parent_commits_ended_run(const std::filesystem::path& repository,
                                      std::span<const std::string> revisions);
// Each commit newest first as its id, short id, author name, author email, author time and
// subject, NUL-separated, a record a line; the newest `max_count` at most.
GitRun commit_summaries_run(const std::filesystem::path& repository,
                            std::span<const std::string> revisions, std::size_t max_count);
// The record of `commit_summaries_run` for each given commit.
GitRun shown_commit_summaries_run(const std::filesystem::path& repository,
                                  std::span<const std::string> revisions);
// The whole message of each commit the revisions reach, newest first, each ended by a 0x1e.
GitRun commit_messages_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions);
// The bytes of a file as a revision or the index holds it ("<revision>:<path>",
// ":<stage>:<path>"), with no diff or text conversion driver run.
GitRun shown_file_run(const std::filesystem::path& repository, std::string object_name);
// The ids of the commits only reflogs still reach, one a line.
GitRun reflog_only_commits_run(const std::filesystem::path& repository);
// How many commits the first-parent chains of the revisions reach: one number on a line.
GitRun first_parent_commit_count_run(const std::filesystem::path& repository,
                                     std::span<const std::string> revisions);

// The part of a walk a run reads: the commits skipped from its top, then at most a count.
struct WalkWindow {
  std::optional<std::uint64_t> skip;
  std::optional<std::uint64_t> max_count;
};
// The ids the revisions reach in date order, one a line.
GitRun date_order_ids_run(const std::filesystem::path& repository,
                          std::span<const std::string> revisions, WalkWindow window);
// The same walk, each line the id and its parents' ids, blank-separated.
GitRun date_order_ids_with_parents_run(const std::filesystem::path& repository,
                                       std::span<const std::string> revisions, WalkWindow window);
// History records in date order: of each commit its id, parents' ids, author name, author
// e-mail, author time, subject and whole message, each field ended by a NUL.
GitRun history_records_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions, WalkWindow window);
// The history record of each given commit, in the order given and each once.
GitRun history_records_of_run(const std::filesystem::path& repository,
                              std::span<const std::string> commits);
// The same for ids listed on standard input (see `listed_object_ids`); `listed_ids` must
// outlive the run.
GitRun listed_history_records_run(const std::filesystem::path& repository,
                                  std::string_view listed_ids);
// Every commit of every reference as its id, its parents' ids (blank-separated), its author
// name and author e-mail, 0x1f between the fields, the records NUL-separated.
GitRun all_commit_authors_run(const std::filesystem::path& repository);
// The given commits each once, each as its id on a line and the numstat records of its change
// against its first parent, renames not looked for.
GitRun first_parent_totals_run(const std::filesystem::path& repository,
                               std::span<const std::string> commits);
// The id of each given commit, one a line, and nothing of its changes.
GitRun shown_commit_ids_run(const std::filesystem::path& repository,
                            std::span<const std::string> commits);
// The author name, author e-mail and whole message of the given commit, each ended by a NUL.
GitRun commit_author_and_message_run(const std::filesystem::path& repository,
                                     std::span<const std::string> revisions);
// The id and the parents' ids (blank-separated) of the given commit, a NUL between them.
GitRun commit_and_parents_run(const std::filesystem::path& repository,
                              std::span<const std::string> revisions);
// Everything the commit details show of the given commit, NUL-separated: id, short id,
// parents' ids, author name, e-mail and time, committer name, e-mail and time, subject,
// signature status, signer, signing key and body.
GitRun commit_details_run(const std::filesystem::path& repository,
                          std::span<const std::string> revisions);

// The given commits in the order given (each once), with "%H", "%P" and "%s" and, with
// `with_changes`, each one's changes against its first parent (a root commit's against the
// empty tree; a merge lists none) as raw and numstat records, renames and copies found, in
// one run. `commits` are full ids.
GitRun listed_commits_run(const std::filesystem::path& repository,
                          std::span<const std::string> commits, bool with_changes);

// One commit of that listing; `raw` and `numstat` are its records still NUL-ended as git wrote
// them (empty when it lists none).
struct ListedCommit {
  std::string_view id;
  std::string_view parents;  // blank-separated
  std::string_view subject;
  std::string_view raw;
  std::string_view numstat;
  bool operator==(const ListedCommit&) const = default;
};

// None when the output breaks that form anywhere.
std::optional<std::vector<ListedCommit>> parse_listed_commits(std::string_view output);

// Groups NUL-ended fields into records of a fixed number of fields as output arrives in
// chunks, keeping only the unfinished record.
class NulRecordSplitter {
 public:
  using Consumer = std::function<Result<void>(std::span<const std::string_view> fields)>;
  NulRecordSplitter(std::size_t field_count, Consumer consume)
      : field_count_(field_count), consume_(std::move(consume)) {}

  Result<void> take(std::string_view bytes);
  // True when nothing but blanks followed the last record (git ends with a line feed).
  bool ended_cleanly() const;

 private:
  std::size_t field_count_;
  Consumer consume_;
  std::string pending_;
  std::vector<std::size_t> ends_;
  std::vector<std::string_view> fields_;
  std::size_t record_start_ = 0;
  std::size_t scanned_ = 0;
};

// Lines of text across chunk boundaries, each without its "\n".
class LineSplitter {
 public:
  explicit LineSplitter(std::function<Result<void>(std::string_view)> line)
      : line_(std::move(line)) {}
  Result<void> take(std::string_view bytes);
  Result<void> finish();

 private:
  std::function<Result<void>(std::string_view)> line_;
  std::string pending_;
};

}  // namespace vellumark
