#pragma once

// Line totals kept between launches, in the cache folder: a commit's totals never change while
// the rules they were counted under hold. Each repository has a folder of its own, named by a
// digest of its common git directory, holding batches of totals. A batch is one file, written
// whole under a temp name and renamed into place (a reader sees it whole or not at all), named
// by the rules it was counted under and a digest of its own bytes, and checked against its
// closing checksum when read: a damaged or foreign file is passed over and its totals counted
// again. With each batch go the working-tree ".gitattributes" of the folders its commits
// touched, as they were: a batch is taken only while each is still as it was. Batches are
// merged once a repository has many, and the oldest repositories' folders leave once the
// whole cache of totals grows past its bound. Any number of processes may read and write side
// by side.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history/library/page_totals_counter.h"
#include "history/totals_rules.h"
#include "repository/repository_stamp.h"

namespace vellumark {

// Where the totals are kept. Without a folder (the start) nothing is kept on disk.
void set_totals_store_folder(std::optional<std::filesystem::path> folder);
bool totals_store_in_use();

struct StoredTotals {
  std::vector<std::pair<std::string, CountedTotals>> totals;  // full ids, as hexadecimal text
  std::vector<std::string> folders;  // the folders of their paths ("" is the top)
};

// Every batch of the repository kept under `rules` whose folders hold, newest first, up to the
// most commits a repository keeps.
StoredTotals read_stored_totals(const RepositoryLocation& location, const TotalsRules& rules);

// Keeps the totals with the folders of their paths. A failure to write only loses the batch.
void store_totals(const RepositoryLocation& location, const TotalsRules& rules,
                  const std::vector<std::pair<std::string, CountedTotals>>& totals,
                  const std::vector<std::string>& folders);

// The bounds: the most commits one repository keeps, how many batches a repository holds
// before they are merged, and how many bytes all repositories keep together. Tests lower them.
inline constexpr std::size_t kStoredCommitsPerRepository = 250'000;
inline constexpr std::size_t kBatchesBeforeMerge = 48;
inline constexpr std::uintmax_t kStoredTotalsBytes = 64u << 20;
void set_totals_store_bounds(std::size_t commits, std::size_t batches, std::uintmax_t bytes);

}  // namespace vellumark
