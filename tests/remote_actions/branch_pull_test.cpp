/*
 * Pulls named branches between real repositories and checks which references, files and stashes
 * change. A test usually moves branches on origin, then calls pull_branch_work with a remote or
 * pull_local_branch_work with the expected upstream, and compares tips, status and stash list with
 * what they were before. The outcome depends on where the branch is: checked out nowhere, in the
 * main or a linked worktree, or present on the remote alone. Two tests call
 * fast_forward_worktree_checkout directly, to set up a state between the fetch and the move.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "history_actions/repository_key.h"
#include "history_actions/undo_journal.h"
#include "remote_actions/branch_pull.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::RemoteFixture;
using testing::write_file;
using Strings = std::vector<std::string>;

// This format shows staged and unstaged changes in separate columns, and each untracked file is
// listed by itself, so equal texts mean that a staged file is still staged.
std::string status_of(const fs::path& worktree) {
  return git_ok(worktree, {"status", "--porcelain=v1", "--untracked-files=all"});
}

// Where a branch sits and what the user has there, for every road of a named pull. The texts
// are the command's whole answer.
class BranchPull : public testing::IsolatedGitLogTest {
 protected:
  fs::path repo() const { return fixture_.repo(); }
  fs::path linked() const { return fixture_.linked(); }
  std::string tip(const std::string& revision) { return fixture_.commit_of(repo(), revision); }
  // Read in origin itself and not from a tracking branch, so equality with a local tip proves that
  // the new commits arrived.
  std::string remote_tip(const std::string& branch) {
    return fixture_.commit_of(fixture_.origin(), branch);
  }
  std::string stashes() { return git_ok(repo(), {"stash", "list", "--format=%H"}); }
  // A stash of the user's in the shared stash list, which no pull may touch.
  void keep_a_user_stash() {
    // Stashing also restores file.txt, so the worktree ends as it began and only the stash entry
    // remains.
    write_file(repo() / "file.txt", "mine\n");
    git_ok(repo(), {"stash", "push", "-q", "-m", "the user's own"});
  }

  // work_ belongs to the base class and so exists before this member is built from it.
  RemoteFixture fixture_{work_.path()};
};

TEST_F(BranchPull, ABranchNotCheckedOutMovesByItsRefAlone) {
  fixture_.advance_origin({"behind"});
  std::string status = status_of(repo());
  // The spaces around the remote's name are deliberate: it has to be trimmed before it is looked
  // up.
  auto pulled = pull_branch_work(repo(), "behind", " origin ");
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(tip("refs/heads/behind"), remote_tip("behind"));
  EXPECT_EQ(status_of(repo()), status);
  std::vector<std::string> commands;
  for (const GitOperationLogEntry& entry : read_git_operation_log(pulled->repository.path)) {
    // Thirty characters are enough to tell the command and the start of its argument: "git fetch "
    // is 10, "--end-of-options" is 16, and 4 remain for " ori".
    commands.push_back(entry.command.substr(0, 30));
  }
  // A fetch and one reference update, with no checkout, merge or stash in between, which is why
  // the user's files cannot be affected.
  EXPECT_EQ(commands,
            (Strings{"git fetch --end-of-options ori", "git update-ref refs/heads/behi"}));
}

TEST_F(BranchPull, TheCheckedOutBranchFastForwardsWithItsChangesBack) {
  // The user's entry comes first, so one made by the pull would lie on top of it, and removing the
  // wrong one would show in the ids compared at the end.
  keep_a_user_stash();
  std::string user_stashes = stashes();
  fixture_.advance_origin({"main"});
  write_file(repo() / "staged.txt", "staged\n");
  git_ok(repo(), {"add", "staged.txt"});
  write_file(repo() / "untracked.txt", "untracked\n");
  std::string status = status_of(repo());
  auto pulled = pull_local_branch_work(repo(), "main", "origin/main");
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(tip("HEAD"), remote_tip("main"));
  // The file has the remote's content, so the worktree moved along with the branch and not the
  // reference alone.
  EXPECT_EQ(testing::read_file(repo() / "file.txt"), "remote main 1\n");
  EXPECT_EQ(status_of(repo()), status);
  EXPECT_EQ(stashes(), user_stashes);
}

TEST_F(BranchPull, ABranchInALinkedWorktreeMovesThereWithItsChangesBack) {
  keep_a_user_stash();
  std::string user_stashes = stashes();
  fixture_.advance_origin({"in_worktree"});
  write_file(linked() / "staged.txt", "staged\n");
  git_ok(linked(), {"add", "staged.txt"});
  write_file(linked() / "untracked.txt", "untracked\n");
  std::string status = status_of(linked());
  // The journal is shared by the whole process and may hold entries already, so the count is
  // compared with its earlier value and not with zero.
  std::size_t entries = UndoJournal::process().undo_count(normalize_repository_key(repo()));

  auto pulled = pull_branch_work(repo(), "in_worktree", "origin");
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(fixture_.commit_of(linked(), "HEAD"), remote_tip("in_worktree"));
  EXPECT_EQ(testing::read_file(linked() / "file.txt"), "remote in_worktree 1\n");
  EXPECT_EQ(status_of(linked()), status) << "staged stays staged, untracked comes back";
  EXPECT_EQ(stashes(), user_stashes) << "refs/stash is shared: only the pull's entry went";
  EXPECT_EQ(pulled->repository.path, fs::canonical(repo()).string())
      << "the answer describes the repository the command named";
  // The pull leaves no undo entry for the repository, although it moved a branch.
  EXPECT_EQ(UndoJournal::process().undo_count(normalize_repository_key(repo())), entries);
}

TEST_F(BranchPull, ABranchOnlyTheRemoteHasIsCreatedTrackingIt) {
  // The branch is pushed from another clone, so this repository first learns of it through the
  // fetch inside the pull.
  git_ok(fixture_.pusher(), {"push", "-q", "origin", "HEAD:refs/heads/fresh"});
  auto pulled = pull_branch_work(repo(), "fresh", "origin");
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(tip("refs/heads/fresh"), remote_tip("fresh"));
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "--abbrev-ref", "fresh@{upstream}"}), "origin/fresh");
  EXPECT_NE(pulled->output.find("set up to track"), std::string::npos) << pulled->output;
}

// Origin was not advanced here, so despite its name the branch is level with its remote and needs
// no update after the fetch.
TEST_F(BranchPull, ABranchAlreadyThereChangesNothing) {
  auto pulled = pull_branch_work(repo(), "behind", "origin");
  ASSERT_TRUE(pulled) << pulled.error().text();
  EXPECT_EQ(read_git_operation_log(pulled->repository.path).size(), 1u) << "the fetch alone";
}

TEST_F(BranchPull, RefusalsAndFailuresSayWhatStoodInTheWay) {
  fixture_.advance_origin({"diverged", "in_worktree", "behind"});
  git_ok(repo(), {"branch", "--", "lonely"});
  // The upstream is now the local branch main. Expecting "main" passes the comparison and fails
  // for not being remote, while expecting "origin/behind" already fails because the setting
  // differs.
  git_ok(repo(), {"branch", "-q", "-u", "main", "behind"});
  write_file(repo() / "file.txt", "dirty\n");
  struct Row {
    std::string what;
    // Kept as a function so that each pull runs in the loop, next to the check of its own message.
    std::function<Result<RemoteActionResult>()> pull;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"diverged", [&] { return pull_branch_work(repo(), "diverged", "origin"); },
       "local branch `diverged` has diverged from `origin/diverged` and cannot be "
       "fast-forwarded"},
      {"no upstream", [&] { return pull_local_branch_work(repo(), "lonely", "origin/lonely"); },
       "set an upstream for `lonely` before pulling it"},
      {"a local upstream", [&] { return pull_local_branch_work(repo(), "behind", "main"); },
       "upstream for `behind` is not a remote branch"},
      {"upstream changed",
       [&] { return pull_local_branch_work(repo(), "behind", "origin/behind"); },
       "upstream for `behind` changed; review the pull action again"},
      {"missing local branch", [&] { return pull_local_branch_work(repo(), "absent", "origin/x"); },
       "local branch `absent` does not exist"},
      {"option-like branch", [&] { return pull_branch_work(repo(), "--force", "origin"); },
       "invalid branch name `--force`"},
      {"remote not configured", [&] { return pull_branch_work(repo(), "main", "nowhere"); },
       "remote `nowhere` is not configured"},
  };
  for (const Row& row : rows) {
    auto pulled = row.pull();
    ASSERT_FALSE(pulled) << row.what;
    EXPECT_EQ(pulled.error().text(), "Git failed: " + row.message) << row.what;
  }
  // A refused pull must leave the uncommitted edit in place, not in a stash.
  EXPECT_EQ(testing::read_file(repo() / "file.txt"), "dirty\n");

  // Part of this message may be git's own, so the test checks the prefix and the branch name and
  // leaves the wording open.
  auto missing = pull_branch_work(repo(), "nosuch", "origin");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text().starts_with("Git failed: ")) << missing.error().text();
  EXPECT_NE(missing.error().text().find("nosuch"), std::string::npos) << missing.error().text();
  // The failed pull must not leave a new local branch behind.
  EXPECT_FALSE(testing::git_in(repo(), {"rev-parse", "--verify", "--quiet", "refs/heads/nosuch"})
                   .exit_status == 0);
}

TEST_F(BranchPull, AWorktreeFolderThatIsGoneIsNamed) {
  fixture_.advance_origin({"in_worktree"});
  // Only the folder goes. Git's own record of the worktree stays and still says that the branch is
  // checked out there.
  fs::remove_all(linked());
  auto pulled = pull_branch_work(repo(), "in_worktree", "origin");
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().text(),
            "Git failed: cannot pull `in_worktree` because its worktree is unavailable: " +
                linked().string());
}

TEST_F(BranchPull, AWorktreeSwitchedAwayMeanwhileIsLeftAlone) {
  fixture_.advance_origin({"in_worktree"});
  // The function called below is given a commit to move to, so that commit has to be in the
  // repository beforehand.
  git_ok(repo(), {"fetch", "-q", "origin"});
  std::string fetched = tip("origin/in_worktree");
  // The commit stays the same and only the branch is let go, so comparing commits would not notice
  // the change; the check has to ask which branch is checked out.
  git_ok(linked(), {"switch", "-q", "--detach"});
  write_file(linked() / "untracked.txt", "untracked\n");
  std::string head = fixture_.commit_of(linked(), "HEAD");
  auto moved = fast_forward_worktree_checkout(linked(), "in_worktree", fetched);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text(), "Git failed: branch `in_worktree` is no longer checked out in " +
                                      linked().string() + "; review the pull action again");
  EXPECT_EQ(fixture_.commit_of(linked(), "HEAD"), head);
  EXPECT_TRUE(fs::exists(linked() / "untracked.txt"));
}

TEST_F(BranchPull, AFailedMergeBringsTheChangesBackAndSaysSo) {
  fixture_.advance_origin({"in_worktree"});
  write_file(linked() / "staged.txt", "staged\n");
  git_ok(linked(), {"add", "staged.txt"});
  std::string status = status_of(linked());
  // The merge's own hook-free failure: the fetched commit is not reachable from here.
  auto moved = fast_forward_worktree_checkout(linked(), "in_worktree", std::string(40, '0'));
  ASSERT_FALSE(moved);
  // The inner error is quoted whole, with its own prefix, which is why "Git failed: " appears
  // twice.
  EXPECT_TRUE(moved.error().text().starts_with("Git failed: could not pull `in_worktree` in " +
                                               linked().string() + ": Git failed: "))
      << moved.error().text();
  EXPECT_EQ(status_of(linked()), status);
  // No user stash was made in this test, so an empty list means that the entry holding the changes
  // was removed once they were back.
  EXPECT_EQ(stashes(), "");
}

}  // namespace
}  // namespace vellumark
