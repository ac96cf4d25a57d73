#pragma once

// Which road a status poll of a large tree takes. The library stats the files one after another
// where git's status stats them on several threads: on a tree of many files with few changes
// git answers first. Once many files differ from the index, git compares each of them and the
// library answers first. So a large tree is read by git until a poll finds many changed files,
// and by the library while the polls keep finding them.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "lib/repository_caches.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

// What the last poll found is kept in `cache`, the entry of the caches of the call that reads.

// Whether the library may read this poll's status, when the read backend allows it at all.
bool library_status_fits(const std::filesystem::path& repository, RepositoryCache& cache);

// What the poll found, for the choice of the next one.
void note_polled_entries(const std::filesystem::path& repository, RepositoryCache& cache,
                         const std::vector<WorkingTreeStatusEntry>& entries);

// How many entries make an index large and how many changed files many (tests).
void set_status_road_thresholds(std::size_t large_index, std::size_t many_changed);

}  // namespace vellumark
