#pragma once

// Line totals of a whole history page counted in process, merges included (each against its
// first parent), in parallel across cores. A commit whose count could differ from git's (a
// type change, a submodule, a path whose diff driver has settings of its own) is left to git;
// so is the whole page when the repository's diff configuration could move git's counting.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "libgit2/git_diff_rules.h"

namespace vellumark {

struct HistoryReadCandidate;

// Why the counting is left to git when the repository's diff configuration could move it.
inline constexpr std::string_view kCustomDiffConfiguration =
    "Custom diff configuration requires CLI history totals";
// Small added or deleted files are counted straight from the blob.
inline constexpr git_object_size_t kDirectCountBytes = 65'536;

struct CountedTotals {
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  bool operator==(const CountedTotals&) const = default;
};

struct PageTotalsCount {
  // Per page commit, in page order: the totals, or nothing when git must count the commit or
  // when its totals are unknown.
  std::vector<std::optional<CountedTotals>> totals;
  // Per page commit: whether an object its change needs is not in the repository (a partial
  // clone's blobs, say). Its totals are unknown: git is not asked either, as it would fetch
  // them from the remote.
  std::vector<bool> missing_objects;
  // The folders of the changed paths ("" is the top): where a ".gitattributes" would change
  // the counts, for the caller's cache to watch.
  std::vector<std::string> folders;
  // Whether git was asked for the paths' attributes.
  bool asked_git_for_attributes = false;
};

// Per commit: whether an object its first-parent change needs is not in the repository, for
// counts that git makes. Empty where the repository is no partial clone (only a partial clone
// lacks objects it names), or where libgit2 cannot read it.
std::vector<bool> missing_objects_of(const std::filesystem::path& path,
                                     std::span<const HistoryCommit> commits);

// The attributes are git's own ("git check-attr", one run for the page, and only when some
// attributes file may exist): only the "diff" attribute changes what numstat counts.
Result<PageTotalsCount> count_page_totals(HistoryReadCandidate& candidate,
                                          std::span<const HistoryCommit> commits);

}  // namespace vellumark
