#include "history/first_page_totals_ahead.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history/commit_index/commit_index_store.h"
#include "history/history_totals.h"
#include "history/history_totals_cache.h"
#include "history/library/history_read_candidate.h"
#include "lib/run_beside.h"

namespace vellumark {
namespace {

// The ids of git's plain order (newest commit date first), which it prints as it walks.
std::vector<HistoryCommit> newest_commits(const std::filesystem::path& path,
                                          std::span<const std::string> targets,
                                          std::uint64_t count) {
  std::vector<HistoryCommit> commits;
  std::optional<std::string> listed = listed_walk_revisions(targets, {});
  if (!listed) return commits;
  Result<GitOutput> output =
      run_git(rev_list_of_listed_run(path, {"--max-count=" + std::to_string(count)}, *listed));
  if (!output || !ensure_git_success(*output)) return commits;
  std::string_view rest = output->stdout_bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!is_full_object_id(line)) return {};
    HistoryCommit commit;  // the counts need only the id
    commit.id = std::string(line);
    commits.push_back(std::move(commit));
  }
  return commits;
}

}  // namespace

std::future<void> count_first_page_totals_ahead(const std::filesystem::path& path,
                                                std::shared_ptr<RepositoryCache> cache,
                                                std::span<const HistoryRoot> roots,
                                                std::uint64_t count, bool library) {
  if (roots.empty() || count == 0 || !first_page_walks_whole_history(path)) return {};
  // Totals kept already are nearly always those of an earlier first page: the commits made
  // since are few, and the page counts them sooner than a guess could.
  if (std::optional<TotalsCacheSession> kept = TotalsCacheSession::open(path, *cache);
      kept && kept->holds_any())
    return {};
  std::vector<std::string> targets;
  targets.reserve(roots.size());
  for (const HistoryRoot& root : roots) targets.push_back(root.target);
  return start_beside(
      [path, cache = std::move(cache), targets = std::move(targets), count, library] {
        std::vector<HistoryCommit> commits = newest_commits(path, targets, count);
        if (commits.empty()) return;
        // A handle of its own: the page's is in use meanwhile.
        std::optional<HistoryReadCandidate> candidate;
        if (library)
          if (Result<HistoryReadCandidate> opened = open_libgit2_history_candidate(path))
            candidate = std::move(*opened);
        // Only kept: the page reports its own failures when it counts what is missing.
        (void)fill_history_totals(path, *cache, commits, candidate ? &*candidate : nullptr);
      });
}

}  // namespace vellumark
