#pragma once

// What the status reads keep in the entry of the caches of the call that reads. A call reads
// the status of the path it names and, where its snapshot gives another top folder, of that one
// too: each read's memory is kept by the path it read, so that the two never mix.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "lib/recent_entries.h"
#include "lib/repository_caches.h"

namespace vellumark {

template <typename Kept>
struct KeptByReadPath {
  // The call's own path and its snapshot's.
  static constexpr std::size_t kPaths = 2;
  RecentEntries<Kept> by_path{kPaths};
};

template <typename Kept>
std::shared_ptr<Kept> kept_for_read(RepositoryCache& cache,
                                    const std::filesystem::path& repository) {
  return cache.get<KeptByReadPath<Kept>>()->by_path.entry(repository.native());
}

}  // namespace vellumark
