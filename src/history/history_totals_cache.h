#pragma once

// Line totals already counted, by commit id, in the repository's caches. A commit's totals against
// its first parent change only with the rules git counts by: the diff configuration and the
// attributes files (the ".gitattributes" of the folders the commits touched, the index's, the
// repository's, the user's and the system's). A repository's totals are dropped whenever one
// of those moves. Where a cache folder is set, what is kept here is also kept on disk
// (totals_store.h) and read in when a process first opens the repository's totals, or opens
// them again after they were dropped: the disk's totals are checked by content, so that a
// commit or a staged file, which moves the index, costs a read of the disk and no count.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/library/page_totals_counter.h"
#include "lib/repository_caches.h"
#include "repository/repository_stamp.h"

namespace vellumark {

class TotalsCacheSession {
 public:
  // The totals `cache` keeps of the repository at `path`, which must outlive the session;
  // nothing where the repository cannot be located (its totals are then never kept).
  static std::optional<TotalsCacheSession> open(const std::filesystem::path& path,
                                                RepositoryCache& cache);

  std::optional<CountedTotals> find(const std::string& id) const;
  // Whether any commit's totals are kept.
  bool holds_any() const;
  // Keeps what a count that started at `read_started` found; `folders` are those of the
  // counted commits' paths. Nothing is kept when a watched file changed since the count began.
  void keep(const std::vector<std::pair<std::string, CountedTotals>>& counted,
            const std::vector<std::string>& folders,
            std::chrono::system_clock::time_point read_started);

  struct Repository;

 private:
  TotalsCacheSession(RepositoryLocation location, RepositoryCache& cache,
                     std::shared_ptr<Repository> repository)
      : location_(std::move(location)), cache_(&cache), repository_(std::move(repository)) {}
  RepositoryLocation location_;
  RepositoryCache* cache_;
  std::shared_ptr<Repository> repository_;
};

}  // namespace vellumark
