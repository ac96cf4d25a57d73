#pragma once

// A first page whose walk is a walk of the whole history (no commit-graph, no commit index on
// disk) waits hundreds of milliseconds for git's date order. The commits it shows are nearly
// always the newest by commit date, which git lists at once in its plain order: their totals
// are counted meanwhile and kept, so that the page finds them counted. What it shows is still
// the walk's own page; a commit guessed wrong only costs its count.

#include <cstdint>
#include <filesystem>
#include <future>
#include <span>

#include "history/history_commit.h"
#include "lib/repository_caches.h"

namespace vellumark {

// Nothing (an invalid future) where the page's walk will not take long, or where totals of the
// repository are kept already. `library` says whether libgit2 may count, as for the page itself.
// What it counts is kept in the repository's `cache`, which the count holds while it runs.
std::future<void> count_first_page_totals_ahead(const std::filesystem::path& path,
                                                std::shared_ptr<RepositoryCache> cache,
                                                std::span<const HistoryRoot> roots,
                                                std::uint64_t count, bool library);

}  // namespace vellumark
