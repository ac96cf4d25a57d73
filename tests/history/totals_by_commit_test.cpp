#include "history/totals_by_commit.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumark {
namespace {

// Hex ids as git prints them, spread as real ids are: the sixteen bytes of a counter's hash.
std::string id_of(std::uint64_t n, std::size_t length) {
  std::string id;
  std::uint64_t value = n * 0x9E3779B97F4A7C15ull + 1;
  while (id.size() < length) {
    value ^= value >> 29;
    value *= 0xBF58476D1CE4E5B9ull;
    id += "0123456789abcdef"[value >> 60];
  }
  return id;
}

TEST(TotalsByCommit, KeepsEveryCommitThroughGrowthAndOverwrites) {
  TotalsByCommit table;
  constexpr std::uint64_t kCommits = 20'000;  // grows the table several times
  for (std::uint64_t n = 0; n < kCommits; ++n)
    table.put(id_of(n, n % 2 ? 40 : 64), CountedTotals{n, n + 1});
  table.put(id_of(7, 40), CountedTotals{70, 71});  // counted again: the new count stands
  EXPECT_EQ(table.size(), kCommits);
  for (std::uint64_t n = 0; n < kCommits; ++n) {
    std::optional<CountedTotals> found = table.find(id_of(n, n % 2 ? 40 : 64));
    ASSERT_TRUE(found) << n;
    EXPECT_EQ(*found, (n == 7 ? CountedTotals{70, 71} : CountedTotals{n, n + 1})) << n;
  }
  EXPECT_FALSE(table.find(id_of(kCommits, 40)));
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.find(id_of(1, 40)));
}

TEST(TotalsByCommit, IdsThatAreNotWholeHexIdsAreNeverKept) {
  const std::string id = id_of(3, 40);
  for (const std::string& odd : {std::string(), id.substr(0, 39), id + "0", "-" + id.substr(1),
                                 id.substr(0, 39) + "g", std::string(40, '0')}) {
    TotalsByCommit table;
    table.put(odd, CountedTotals{1, 2});
    EXPECT_EQ(table.size(), 0u) << odd;
    EXPECT_FALSE(table.find(odd)) << odd;
  }
}

}  // namespace
}  // namespace vellumark
