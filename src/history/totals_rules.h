#pragma once

// What the line totals of a repository's commits are counted under besides the commits
// themselves, summed up so that totals kept between launches are taken only where they would
// come out the same: the diff settings of every configuration level, the attributes files
// outside the trees (the repository's, the user's and the system's), the ".gitattributes" the
// index holds, and the version of the counting. The working tree's ".gitattributes" files are
// kept with each batch of totals, folder by folder (see totals_store.h).

#include <array>
#include <cstdint>
#include <optional>

#include "repository/repository_stamp.h"

namespace vellumark {

using TotalsRules = std::array<std::uint8_t, 32>;

// Nothing where the rules cannot be told without git: a bare repository (git reads its
// attributes from HEAD's tree), or an environment whose GIT_* variables move what git reads.
std::optional<TotalsRules> totals_rules_of(const RepositoryLocation& location);

}  // namespace vellumark
