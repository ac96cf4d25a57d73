#pragma once

// The read-only previews the plans of the commit actions and of history rewriting are built
// on. None changes anything or writes to the git operation log; each reads git's standard
// output alone, so a warning git prints on standard error changes no answer.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/changed_file.h"
#include "history_actions/commit_action_records.h"

namespace vellumark {

// The paths with local changes, untracked files one by one, in git's order, as the index and
// the file system hold them (never quoted); for a rename, the new path. Empty: a clean tree.
Result<std::vector<std::string>> list_dirty_paths(const std::filesystem::path& repository);
// The same read on a thread of its own, for a check with other reads to make meanwhile: the
// status walk of the working tree is the longest of them and needs none of their answers.
// Dropping the future waits for the run to end.
std::future<Result<std::vector<std::string>>> list_dirty_paths_beside(
    std::filesystem::path repository);

struct CommitDiffPreview {
  std::vector<ChangedFile> files;  // in git's order, at most the limit asked for
  std::uint64_t additions = 0;     // over every changed file
  std::uint64_t deletions = 0;
  std::uint64_t file_count = 0;  // every changed file
};

// The preview in the plan's fields of the same names.
template <class Plan>
void take_diff_preview(Plan& plan, CommitDiffPreview preview) {
  plan.files = std::move(preview.files);
  plan.additions = preview.additions;
  plan.deletions = preview.deletions;
  plan.file_count = preview.file_count;
}

// The changes leading from `from` to `to`; a rename keeps its line counts under its new path.
// The same two texts give nothing without running git.
Result<CommitDiffPreview> preview_commit_diff(const std::filesystem::path& repository,
                                              const std::string& from, const std::string& to,
                                              std::size_t file_limit = SIZE_MAX);

struct CommitListPreview {
  std::vector<PlannedCommit> commits;  // at most the limit asked for
  std::uint64_t count = 0;             // every commit of the range
};

// The listing in the plan's `commits` and `commit_count`.
template <class Plan>
void take_commit_preview(Plan& plan, CommitListPreview preview) {
  plan.commits = std::move(preview.commits);
  plan.commit_count = preview.count;
}

// The commits reachable from `tip` and not from `base`, newest first.
Result<CommitListPreview> list_reset_commits(const std::filesystem::path& repository,
                                             const std::string& tip, const std::string& base,
                                             std::size_t limit = SIZE_MAX);
// The commits reachable from `to` and not from `from`, oldest first.
Result<std::vector<PlannedCommit>> list_range_commits(const std::filesystem::path& repository,
                                                      const std::string& from,
                                                      const std::string& to);

// The commit's subject line; empty for an empty subject.
Result<std::string> read_commit_subject(const std::filesystem::path& repository,
                                        const std::string& commit);

}  // namespace vellumark
