/*
 * Checks the deletion of a branch together with the linked worktree that has it checked out. The
 * fixture puts "feature" in a second checkout that also holds an ignored file, and remembers the
 * branch's commit in target_. A deletion is first planned and then carried out with that
 * remembered commit, so anything that moved in between must be refused without a change to either
 * checkout. The later tests cover the successful removal, its undo, and which checkout runs the
 * work.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/branch_deletion.h"
#include "branch_actions/actions/branch_worktree_deletion.h"
#include "branch_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;

// feature starts at the same commit as main, so it counts as merged and can be deleted without
// force until a test adds a commit to it.
class BranchWorktreeDeletion : public testing::BranchActionsTest {
 protected:
  void SetUp() override {
    BranchActionsTest::SetUp();
    write_file(repo() / ".gitignore", ".env\n");
    git_ok(repo(), {"add", ".gitignore"});
    git_ok(repo(), {"commit", "-q", "-m", "ignore"});
    // Must follow the commit of .gitignore, so that the linked checkout has the rule and .env is
    // ignored there. It must also come before "worktree add", because git does not force-move a
    // branch that a worktree has checked out.
    git_ok(repo(), {"branch", "-f", "feature", "main"});
    git_ok(repo(), {"worktree", "add", "-q", linked().string(), "feature"});
    write_file(linked() / ".env", "SECRET=1\n");
    target_ = id("feature");
  }
  std::filesystem::path linked() const { return work_ / "linked"; }
  // Reads target_ at the time of the call, so a test that moves the branch on purpose has to renew
  // target_ first.
  Result<RepositorySnapshot> remove(const std::filesystem::path& from, bool force = false) {
    return delete_branch_and_worktree_work(from, "feature", target_, linked().string(), force);
  }
  std::string target_;
};

TEST_F(BranchWorktreeDeletion, ThePlanListsTheIgnoredFilesTheRemovalWouldDelete) {
  auto plan = plan_branch_deletion_work(repo(), "feature").value();
  ASSERT_TRUE(plan.worktree);
  // The ignored file is named in the plan because it is lost with the directory. "merged" has no
  // worktree, so its list is empty.
  EXPECT_EQ(plan.ignored_worktree_files, std::vector<std::string>{".env"});
  EXPECT_TRUE(plan_branch_deletion_work(repo(), "merged")->ignored_worktree_files.empty());
}

TEST_F(BranchWorktreeDeletion, RefusalsChangeNothingInEitherCheckout) {
  struct Row {
    std::string name;
    std::function<void()> change;
    std::function<void()> restore;
    std::string error;
  };
  const std::string moved_to = id("merged");
  const std::vector<Row> rows = {
      {"branch moved",
       [&] {
         // update-ref moves the ref directly, even though the branch is checked out in the linked
         // worktree.
         git_ok(repo(), {"update-ref", "refs/heads/feature", moved_to});
       },
       [&] {
         git_ok(repo(), {"update-ref", "refs/heads/feature", target_});
       },
       "Git failed: branch or worktree changed; review the deletion again"},
      {"worktree on another commit",
       [&] {
         // Run inside the linked worktree, the reset moves feature as well as the files. It leaves
         // .env in place.
         git_ok(linked(), {"reset", "-q", "--hard", moved_to});
       },
       [&] {
         git_ok(linked(), {"reset", "-q", "--hard", target_});
       },
       "Git failed: branch or worktree changed; review the deletion again"},
      {"detached",
       [&] {
         // The commit stays the same here and just the link to the branch is gone, which has an
         // error of its own.
         git_ok(linked(), {"switch", "-q", "--detach"});
       },
       [&] {
         git_ok(linked(), {"switch", "-q", "feature"});
       },
       "Git failed: branch worktree changed; review the deletion again"},
      {"one untracked file", [&] { write_file(linked() / "note.txt", "keep me\n"); },
       [&] { std::filesystem::remove(linked() / "note.txt"); },
       "Git failed: worktree " + linked().string() +
           " has local changes; commit or stash them before deleting it"},
  };
  for (const Row& row : rows) {
    row.change();
    // Taken after the change and before the attempt, so the comparison shows what the refused
    // deletion did and not what the row did.
    std::string before = fingerprint() + fingerprint(linked());
    auto refused = remove(repo());
    ASSERT_FALSE(refused) << row.name;
    EXPECT_EQ(refused.error().text(), row.error) << row.name;
    EXPECT_EQ(fingerprint() + fingerprint(linked()), before) << row.name;
    EXPECT_TRUE(std::filesystem::exists(linked() / ".env")) << row.name;
    // Puts back the planned state; otherwise the next row would be refused for this row's reason.
    row.restore();
  }
  // With commits main lacks, force is needed.
  git_ok(linked(), {"commit", "-q", "--allow-empty", "-m", "unmerged"});
  // With the old id the call would be refused as changed, and the check for unmerged commits would
  // not be the one seen.
  target_ = id("feature");
  EXPECT_EQ(remove(repo()).error().text(),
            "Git failed: branch contains commits not merged into HEAD; review the deletion again");
  ASSERT_TRUE(remove(repo(), true));
}

TEST_F(BranchWorktreeDeletion, RemovesWithoutForceVerifiesAndUndoesTheBranchOnly) {
  auto removed = remove(repo());
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_FALSE(std::filesystem::exists(linked()));
  EXPECT_EQ(git_ok(repo(), {"branch", "--list", "feature"}), "");
  std::vector<std::string> logged = logged_commands();
  // Guards the index size() - 2 below, which would wrap around on a shorter log.
  ASSERT_GE(logged.size(), 2u);
  // The removal is the last command but one: the worktree has to go first, since git refuses to
  // delete a branch that is checked out. The ignored .env needs no --force.
  EXPECT_NE(logged[logged.size() - 2].find("worktree remove"), std::string::npos);
  EXPECT_EQ(logged[logged.size() - 2].find("--force"), std::string::npos);
  EXPECT_EQ(undo(), "Undid Delete branch feature.");
  EXPECT_EQ(id("feature"), target_);
}

TEST_F(BranchWorktreeDeletion, FromTheWorktreeItselfTheOtherCheckoutDoesTheWork) {
  // The starting directory is itself removed, so the snapshot that comes back must describe the
  // main checkout instead.
  auto removed = remove(linked());
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(removed->path, std::filesystem::canonical(repo()).string());
  EXPECT_FALSE(std::filesystem::exists(linked()));
}

TEST_F(BranchWorktreeDeletion, AStaleOtherCheckoutCannotDoTheWork) {
  std::filesystem::path stale = work_ / "stale";
  git_ok(repo(), {"worktree", "add", "-q", "--detach", stale.string()});
  // Deletes the directory behind git's back. Its registration remains, so git still lists the
  // worktree although nothing can run there.
  std::filesystem::remove_all(stale);
  git_ok(repo(), {"switch", "-q", "--detach"});
  // Planned from the worktree that holds the branch: main is detached and usable, so it runs
  // there; the stale one never does.
  auto plan = plan_branch_deletion_work(linked(), "feature").value();
  EXPECT_EQ(plan.deletion_path, std::filesystem::canonical(repo()).string());
  auto listed = read_worktree_list(repo()).value();
  // The main checkout, the linked one and the stale one.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_TRUE(listed[2].stale);
}

}  // namespace
}  // namespace vellumark
