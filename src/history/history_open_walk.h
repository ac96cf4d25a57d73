#pragma once

// Walks left open between pages. The date-order walk of a set of roots is one git rev-list
// that the next page continues where the previous one stopped, instead of walking again from
// the top to the page's offset: git waits on its pipe between pages. A walk ends when it has
// been idle a while, when more walks are open than the bound allows, or at its deadline; a
// page no walk can serve is read as before.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history/history_commit.h"
#include "lib/repository_caches.h"

namespace vellumark {

// The ids at raw offsets [offset, offset + count) of the date-order walk of the roots (fewer at
// the end of the history). Nothing when no open walk holds the offset and none is worth
// starting there (the first page, which one run reads anyway); a failing walk is an error.
// `cache` is the repository's entry of the caches, which holds its last first page's time.
std::optional<Result<std::vector<std::string>>> open_walk_ids(const std::filesystem::path& path,
                                                              RepositoryCache& cache,
                                                              std::span<const HistoryRoot> roots,
                                                              std::uint64_t offset,
                                                              std::uint64_t count);

// Tells how long git took for a first page that no open walk served. A first page that took
// git longer than the commit index would (a commit-graph does not spare git the long walk of a
// history of many branches) makes the repository's next first page build the index. Kept in
// the repository's `cache`.
void note_first_page_read(RepositoryCache& cache, std::chrono::milliseconds took);

// Ends every open walk (tests, and the end of the process).
void close_open_walks();

// How long a walk may wait for its next page before it ends. Tests shorten it.
void set_open_walk_idle_time(std::chrono::milliseconds idle);

}  // namespace vellumark
