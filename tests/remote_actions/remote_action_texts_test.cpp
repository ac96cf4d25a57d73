#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/verbs/git_worktree.h"
#include "remote_actions/fetch_all_remotes.h"
#include "remote_actions/remote_action_steps.h"
#include "remote_actions/tracking_branches.h"

namespace vellumark {
namespace {

using Strings = std::vector<std::string>;

TEST(FetchArguments, FollowThePruneFlagAndTheTagMode) {
  struct Row {
    bool prune;
    FetchTagMode tags;
    Strings expected;
  };
  const Row rows[] = {
      {false, FetchTagMode::Normal, {"fetch", "--progress", "--all"}},
      {true, FetchTagMode::Normal, {"fetch", "--progress", "--all", "--prune"}},
      {true, FetchTagMode::All, {"fetch", "--progress", "--all", "--prune", "--tags"}},
      {false, FetchTagMode::None, {"fetch", "--progress", "--all", "--no-tags"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fetch_all_arguments({false, row.prune, row.tags}), row.expected);
    // A repository's own remote.*.uploadpack never runs without the user asking.
    Strings automatic = row.expected;
    automatic.insert(automatic.begin() + 3, "--upload-pack=git-upload-pack");
    EXPECT_EQ(fetch_all_arguments({true, row.prune, row.tags}), automatic);
  }
}

TEST(FetchOutput, TheMovedBranchesGoOnALineOfTheirOwn) {
  struct Row {
    std::string fetched;
    Strings moved;
    std::string expected;
  };
  const Row rows[] = {
      {"From /r\n * main",
       {"main", "dev"},
       "From /r\n * main\nFast-forwarded local branches: main, dev\n"},
      {"done\n", {"main"}, "done\nFast-forwarded local branches: main\n"},
      {"", {"main"}, "Fast-forwarded local branches: main\n"},
      {"From /r", {}, "From /r"},
      {"", {}, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(fetch_output_with_moved_branches(row.fetched, row.moved), row.expected);
  }
}

TEST(AppendActionOutput, PutsExactlyOneLineFeedBetweenTexts) {
  struct Row {
    std::string buffer;
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"one", "two", "one\ntwo"},
      {"one\n", "two", "one\ntwo"},
      {"", "two", "two"},
      {"one", "", "one"},
  };
  for (const Row& row : rows) {
    std::string buffer = row.buffer;
    append_action_output(buffer, row.text);
    EXPECT_EQ(buffer, row.expected);
  }
}

TEST(WorktreeBranches, OnlyBranchLinesCount) {
  std::set<std::string> branches = {"kept"};
  collect_worktree_branches(
      "worktree /repo\nHEAD 1111\nbranch refs/heads/main\n\n"
      "worktree /repo-detached\nHEAD 2222\ndetached\n\n"
      "worktree /repo-feature\nHEAD 3333\nbranch refs/heads/feature/x\n"
      "worktree /odd\nbranch refs/remotes/origin/main\n branch refs/heads/indented\n",
      branches);
  EXPECT_EQ(branches, (std::set<std::string>{"feature/x", "kept", "main"}));
}

TEST(BranchUpstreams, PairsWithBothSidesOnly) {
  EXPECT_EQ(
      parse_branch_upstreams("refs/heads/main\trefs/remotes/origin/main\n"
                             "refs/heads/local-only\t\n"
                             "refs/heads/\trefs/remotes/origin/x\n"
                             "refs/tags/v1\trefs/remotes/origin/v1\n"
                             "no tab\n"
                             "refs/heads/a/b\trefs/remotes/up/a\tb\r\n"),
      (BranchUpstreams{{"main", "refs/remotes/origin/main"}, {"a/b", "refs/remotes/up/a\tb"}}));
}

TEST(TrackingBranchStates, JoinTheReferenceMapWithTheUpstreams) {
  std::string references =
      "refs/heads/main\t1111\n"
      "refs/heads/dev\t2222\n"
      "refs/remotes/origin/main\t3333\n"
      "refs/remotes/origin/dev\t4444\n"
      "refs/remotes/origin/dev\t5555\n"
      "refs/heads/broken\n";
  BranchUpstreams upstreams = {{"main", "refs/remotes/origin/main"},
                               {"dev", "refs/remotes/origin/dev"},
                               {"gone", "refs/remotes/origin/gone"},
                               {"broken", "refs/remotes/origin/main"}};
  TrackingBranchStates states = tracking_branch_states(references, upstreams);
  EXPECT_EQ(states, (TrackingBranchStates{
                        {"main", {"refs/remotes/origin/main", "1111", "3333"}},
                        {"dev", {"refs/remotes/origin/dev", "2222", "5555"}},
                    }));
}

TEST(SyncDirtyPaths, ReadThePathAfterTheStatusColumns) {
  using namespace std::string_literals;
  // A rename is followed by its old path; the leading blank of " M" is a status column.
  auto paths = parse_sync_dirty_paths(
      " M file.txt\0"
      "R  new name\0old name\0"
      "?? dir/untracked \0"
      "?? line\nbreak\0"
      "A  caf\xc3\xa9\0"s);
  ASSERT_TRUE(paths) << paths.error().text();
  EXPECT_EQ(*paths,
            (Strings{"file.txt", "new name", "dir/untracked ", "line\nbreak", "caf\xc3\xa9"}));
  auto none = parse_sync_dirty_paths("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(parse_sync_dirty_paths("?\0"s)) << "a record git never prints fails the read";
}

}  // namespace
}  // namespace vellumark
