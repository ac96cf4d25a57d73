/*
 * Plans and performs branch deletions in a real repository, then undoes and redoes one. A plan
 * reports the branch's commit, whether HEAD contains it, how many commits would be lost and from
 * which worktree the deletion has to run. Deleting takes that commit back as a guard, and a
 * separate force flag permits losing commits. Undo has to restore the branch's configuration along
 * with its ref, which is why the helpers here compare configuration lines.
 */
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/branch_deletion.h"
#include "branch_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

class BranchDeletion : public testing::BranchActionsTest {
 protected:
  std::filesystem::path linked() const { return work_ / "linked"; }
  // The configuration's lines in byte order: a restored key may come back at another place.
  std::vector<std::string> config_lines() {
    std::vector<std::string> lines;
    std::istringstream in(git_ok(repo(), {"config", "--local", "--list"}));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // Collects the configuration of feature alone. Keys of a branch called feature.x share the
  // prefix, as in branch.feature.x.remote, and would be counted here without the second test.
  std::string feature_keys() {
    std::string keys;
    for (const std::string& line : config_lines()) {
      if (line.starts_with("branch.feature.") && !line.starts_with("branch.feature.x.")) {
        keys += line + "\n";
      }
    }
    return keys;
  }
};

TEST_F(BranchDeletion, ThePlanSaysWhatDeletingWouldMean) {
  auto merged = plan_branch_deletion_work(repo(), "merged").value();
  EXPECT_EQ(merged.target, id("merged"));
  EXPECT_FALSE(merged.current);
  EXPECT_TRUE(merged.merged_into_head);
  EXPECT_EQ(merged.unique_commits, 0u);
  EXPECT_FALSE(merged.worktree);
  EXPECT_EQ(merged.deletion_path, repo().string());
  // The one commit on feature that main lacks is what a deletion would lose.
  auto feature = plan_branch_deletion_work(repo(), "feature").value();
  EXPECT_FALSE(feature.merged_into_head);
  EXPECT_EQ(feature.unique_commits, 1u);
  auto current = plan_branch_deletion_work(repo(), "main").value();
  EXPECT_TRUE(current.current);
  EXPECT_TRUE(current.merged_into_head);
  // Being checked out in the planning worktree sets current, while worktree stays empty.
  EXPECT_FALSE(current.worktree);
  // The id is right and force is set, yet the checked-out branch is still refused.
  EXPECT_EQ(delete_branch_work(repo(), "main", current.target, true).error().text(),
            "Git failed: cannot delete the currently checked out branch `main`");
}

TEST_F(BranchDeletion, WorktreesDecideWhereTheDeletionRuns) {
  git_ok(repo(), {"worktree", "add", "-q", linked().string(), "feature"});
  auto elsewhere = plan_branch_deletion_work(repo(), "feature").value();
  ASSERT_TRUE(elsewhere.worktree);
  EXPECT_EQ(elsewhere.worktree->path, linked().string());
  EXPECT_EQ(elsewhere.deletion_path, repo().string());
  // Planned from the worktree that has it: the main worktree does the work.
  auto here = plan_branch_deletion_work(linked(), "feature").value();
  EXPECT_TRUE(here.current);
  ASSERT_TRUE(here.worktree);
  EXPECT_EQ(here.deletion_path, std::filesystem::canonical(repo()).string());
  // Here even the plan fails, because the branch is in use in the main worktree.
  EXPECT_EQ(plan_branch_deletion_work(linked(), "main").error().text(),
            "Git failed: branch `main` is checked out in the main worktree " +
                std::filesystem::canonical(repo()).string() +
                "; switch branches there before deleting it");
}

TEST_F(BranchDeletion, AnUnbornHeadCountsEveryCommitAndNeedsForce) {
  // HEAD now names a branch without commits, so nothing can count as merged: both commits of
  // merged are unique.
  git_ok(repo(), {"switch", "-q", "--orphan", "empty"});
  auto plan = plan_branch_deletion_work(repo(), "merged").value();
  EXPECT_FALSE(plan.merged_into_head);
  EXPECT_EQ(plan.unique_commits, 2u);
  // Without force the deletion needs a HEAD commit to compare with, and the error differs from the
  // one for unmerged commits.
  EXPECT_EQ(delete_branch_work(repo(), "merged", plan.target, false).error().text(),
            "Git failed: cannot verify branch deletion without a HEAD commit");
  EXPECT_TRUE(delete_branch_work(repo(), "merged", plan.target, true));
}

TEST_F(BranchDeletion, RefusalsComeBeforeGitAndChangeNothing) {
  const std::string target = id("feature");
  struct Row {
    std::string branch;
    std::string expected;
    bool force;
    std::string error;
  };
  // A stale commit id is refused with and without force; force only lifts the check for unmerged
  // commits. The last two rows pass feature's real id with force. Since git reads @{-1} as feature
  // here, expanding it would satisfy both guards and delete that branch.
  const std::vector<Row> rows = {
      {"feature", id("main"), false,
       "Git failed: branch `feature` changed; review the delete action again"},
      {"feature", id("main"), true,
       "Git failed: branch `feature` changed; review the delete action again"},
      {"feature", target, false,
       "Git failed: branch `feature` contains commits not merged into HEAD"},
      {"missing", target, true, "Git failed: local branch `missing` does not exist"},
      {"--exec=pwd", target, true, ""},
      {"@{-1}", target, true, ""},
  };
  git_ok(repo(), {"update-ref", "refs/heads/--exec=pwd", target});
  std::string before = fingerprint();
  for (const Row& row : rows) {
    auto deleted = delete_branch_work(repo(), row.branch, row.expected, row.force);
    ASSERT_FALSE(deleted) << row.branch;
    if (!row.error.empty()) {
      EXPECT_EQ(deleted.error().text(), row.error);
    }
    EXPECT_EQ(fingerprint(), before) << row.branch;
    // Planning must fail for a name with a leading dash. For the other rows a plan may succeed, as
    // it does for feature.
    EXPECT_FALSE(plan_branch_deletion_work(repo(), row.branch) && row.branch.starts_with("-"));
  }
}

TEST_F(BranchDeletion, UndoPutsTheBranchBackWithItsConfigurationAndRedoRemovesBoth) {
  // This writes the remote and merge keys, and the description below adds a third key that git
  // does not create by itself.
  git_ok(repo(), {"branch", "--set-upstream-to", "origin/feature", "feature"});
  git_ok(repo(), {"config", "branch.feature.description", "work in progress"});
  // Git reads this as the remote key of a branch named feature.x, so neither the deletion nor the
  // redo may touch it.
  git_ok(repo(), {"config", "branch.feature.x.remote", "not this branch's"});
  const std::vector<std::string> config_before = config_lines();
  // feature has an unmerged commit, so only force lets the deletion through.
  auto deleted = delete_branch_work(repo(), "feature", id("feature"), true);
  ASSERT_TRUE(deleted) << deleted.error().text();
  EXPECT_EQ(git_ok(repo(), {"branch", "--list", "feature"}), "");
  EXPECT_EQ(feature_keys(), "");
  EXPECT_EQ(undo(), "Undid Delete branch feature.");
  // The fixture pushed feature, so its remote-tracking ref still holds the commit the undo has to
  // restore.
  EXPECT_EQ(id("feature"), id("origin/feature"));
  EXPECT_EQ(config_lines(), config_before);
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
  EXPECT_EQ(undo(UndoDirection::Redo), "Redid Delete branch feature.");
  EXPECT_EQ(git_ok(repo(), {"branch", "--list", "feature"}), "");
  EXPECT_EQ(feature_keys(), "");
  // The similarly named key has to survive the delete, the undo and the redo.
  EXPECT_EQ(git_ok(repo(), {"config", "branch.feature.x.remote"}), "not this branch's");
}

}  // namespace
}  // namespace vellumark
