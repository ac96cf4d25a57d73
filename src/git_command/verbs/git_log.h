#pragma once

// "git log", "git show" and "git rev-list": commit walks and commit records.

#include <cstddef>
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
