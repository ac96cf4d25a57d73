/*
 * Checks the order in which history roots are listed and the rule that drops a remote branch in
 * favour of a local one. history_root_sort_key turns a full name into a group and a short name,
 * and compare_history_roots is run through a stable sort to show the order that results. The tests
 * work on names in memory and need no repository.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_roots.h"

namespace vellumark {
namespace {

// Sorts bare names as roots. Each root gets the same target "t", so the target cannot influence
// the result. The names are moved out of the by-value parameter, which leaves the caller's list
// alone.
std::vector<std::string> sorted_names(std::vector<std::string> names) {
  std::vector<HistoryRoot> roots;
  for (std::string& name : names) roots.push_back({std::move(name), "t"});
  std::ranges::stable_sort(roots, compare_history_roots);
  std::vector<std::string> out;
  for (HistoryRoot& root : roots) out.push_back(root.full_name);
  return out;
}

TEST(HistoryRootOrder, SortKeys) {
  struct Case {
    std::string name;
    int group;
    std::string short_name;
  };
  // Only the exact name HEAD gets group 0; "head" and a remote's HEAD do not. In the other cases a
  // short name without a slash goes with group 1 and one with a slash with group 2. A tag keeps
  // its full name as short name, so "refs/tags/main" lands in group 2.
  const std::vector<Case> cases = {
      {"HEAD", 0, "HEAD"},
      {"refs/remotes/origin/HEAD", 1, "HEAD"},
      {"head", 1, "head"},
      {"refs/heads/main", 1, "main"},
      {"refs/heads/", 1, ""},
      {"refs/heads/feature/a", 2, "feature/a"},
      {"refs/remotes/origin", 2, "refs/remotes/origin"},
      {"refs/remotes/team/a/topic", 2, "a/topic"},
      {"refs/tags/main", 2, "refs/tags/main"},
  };
  for (const Case& c : cases) {
    auto [group, short_name] = history_root_sort_key(c.name);
    EXPECT_EQ(group, c.group) << c.name;
    EXPECT_EQ(short_name, c.short_name) << c.name;
  }
}

TEST(HistoryRootOrder, OrdersByGroupThenBranchNameThenFullName) {
  // Both main branches have the key (1, "main"), so the full name settles it and refs/heads/ comes
  // before refs/remotes/. feature/a then precedes feature/x by short name, although one is local
  // and the other remote.
  EXPECT_EQ(
      sorted_names({"refs/remotes/origin/feature/x", "refs/tags/stable", "HEAD", "refs/heads/main",
                    "refs/remotes/origin/main", "refs/heads/develop", "refs/heads/feature/a"}),
      (std::vector<std::string>{"HEAD", "refs/heads/develop", "refs/heads/main",
                                "refs/remotes/origin/main", "refs/heads/feature/a",
                                "refs/remotes/origin/feature/x", "refs/tags/stable"}));
  // The empty short name sorts first in its group, and the tag comes last because its group
  // outweighs its name.
  EXPECT_EQ(sorted_names({"refs/tags/main", "refs/heads/zeta", "refs/heads/", "refs/heads/alpha"}),
            (std::vector<std::string>{"refs/heads/", "refs/heads/alpha", "refs/heads/zeta",
                                      "refs/tags/main"}));
  // Plain byte order: no case folding, no numbers inside names.
  EXPECT_EQ(sorted_names({"refs/heads/alpha", "refs/heads/Zed", "refs/heads/release-9",
                          "refs/heads/release-10", "refs/heads/develop", "refs/heads/Main"}),
            (std::vector<std::string>{"refs/heads/Main", "refs/heads/Zed", "refs/heads/alpha",
                                      "refs/heads/develop", "refs/heads/release-10",
                                      "refs/heads/release-9"}));
}

TEST(HistoryRootOrder, EqualFullNamesKeepTheirInputOrder) {
  // The targets 1 to 4 record the input positions, so after the sort 2 must still precede 4 and 1
  // must precede 3.
  std::vector<HistoryRoot> roots = {
      {"refs/heads/b", "1"}, {"refs/heads/a", "2"}, {"refs/heads/b", "3"}, {"refs/heads/a", "4"}};
  std::ranges::stable_sort(roots, compare_history_roots);
  EXPECT_EQ(roots, (std::vector<HistoryRoot>{{"refs/heads/a", "2"},
                                             {"refs/heads/a", "4"},
                                             {"refs/heads/b", "1"},
                                             {"refs/heads/b", "3"}}));
}

TEST(HistoryRootOrder, KeepRootCandidateDropsOnlyShadowedRemotes) {
  ReferenceEntry remote;
  remote.full_name = "refs/remotes/origin/main";
  remote.display_name = "origin/main";
  remote.kind = ReferenceKind::remote;
  remote.local = false;
  ReferenceEntry branch;
  branch.full_name = "refs/heads/main";
  branch.display_name = "main";
  // Holds short branch names, so the remote's "origin/main" has to be reduced to "main" before it
  // can match.
  std::unordered_set<std::string> local{"main"};
  // A candidate is dropped only if the flag is true, it is a remote and its branch name is in the
  // set. Each of the next three calls changes one of these and keeps the candidate.
  EXPECT_FALSE(keep_root_candidate(true, local, remote));
  EXPECT_TRUE(keep_root_candidate(false, local, remote));
  EXPECT_TRUE(keep_root_candidate(true, {}, remote));
  EXPECT_TRUE(keep_root_candidate(true, local, branch));
}

}  // namespace
}  // namespace vellumark
