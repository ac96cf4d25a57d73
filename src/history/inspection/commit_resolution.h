#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_output.h"
#include "git_command/git_runner.h"

namespace vellumark {

// Two full commit ids, in the order the two revisions were asked for.
struct CommitPair {
  std::string first;
  std::string second;
  bool operator==(const CommitPair&) const = default;
};

// A full commit id and its full parent ids in git's order (empty for a root commit).
struct CommitWithParents {
  std::string id;
  std::vector<std::string> parents;
  bool operator==(const CommitWithParents&) const = default;
};

// Exit 0: standard output decoded lossily and trimmed, nothing when that is empty. Any other
// exit: nothing, not an error. Only an unstartable git fails.
Result<std::optional<std::string>> run_git_optional_stdout(const GitRun& run);

// Both revisions peeled to commits with one git process. Either one naming no commit (or
// holding a line break, which would split the batch) is GitFailed "could not resolve commit".
Result<CommitPair> resolve_commit_pair(const std::filesystem::path& repository,
                                       std::string_view first, std::string_view second);

// One answer line of `cat-file --batch-check=%(objectname)`: missing, empty or "... missing"
// is GitFailed "could not resolve commit"; anything else is the id.
Result<std::string> commit_id_from_batch_check_line(std::optional<std::string_view> line);

// The commit a revision names, with its parents. A revision that begins with "-" is refused
// before git runs. Where the library may read, a full commit id is looked up there; git
// answers every other revision and every refusal.
Result<CommitWithParents> read_commit_and_parents(const std::filesystem::path& repository,
                                                  std::string_view revision,
                                                  bool library_allowed = false);

// The library's answer for a full commit id in a repository whose commits git reads as they are
// stored; a refusal for anything else.
Result<CommitWithParents> read_commit_and_parents_library(const std::filesystem::path& repository,
                                                          std::string_view revision);

// The first `limit` lines of git's answer, each without its line feed and one carriage return.
std::vector<std::string_view> answer_lines(std::string_view text, std::size_t limit);

// The failure for a revision text that git could take as an option.
AppError revision_looks_like_option(std::string_view revision);

}  // namespace vellumark
