/*
 * Creates, resets and renames branches in a real repository and follows each change through the
 * undo journal. Creating at the commit HEAD is on also switches to the new branch; creating
 * anywhere else, or while HEAD has no commit, adds only the ref. Creation and reset can be undone,
 * whereas a rename leaves no journal entry. Refused calls are checked with a fingerprint that also
 * counts logged git commands and journal entries.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/branch_creation.h"
#include "branch_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;

class BranchCreation : public testing::BranchActionsTest {};

TEST_F(BranchCreation, AtHeadItSwitchesAndItsUndoSwitchesBackAndDeletes) {
  // Both names resolve to the commit that HEAD is on, so each has to cause a switch.
  for (const std::string start : {"HEAD", "main"}) {
    const std::string branch = "from-" + start;
    auto created = create_branch_work(repo(), branch, start);
    ASSERT_TRUE(created) << created.error().text();
    EXPECT_EQ(std::get<BranchHead>(created->repository.head).name, branch);
    EXPECT_FALSE(created->stashed);
    EXPECT_NE(created->output.find(branch), std::string::npos) << created->output;
    EXPECT_EQ(undo(), "Undid Create branch " + branch + ".");
    EXPECT_EQ(head(), "refs/heads/main");
    EXPECT_EQ(git_ok(repo(), {"branch", "--list", branch}), "");
  }
  // The entry undone last belongs to the second round, so redo brings back from-main and switches
  // to it again.
  EXPECT_EQ(undo(UndoDirection::Redo), "Redid Create branch from-main.");
  EXPECT_EQ(head(), "refs/heads/from-main");
}

TEST_F(BranchCreation, ElsewhereOnlyTheRefIsMadeAtTheFullCommitId) {
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "v1", "merged"});
  // An annotated tag, a seven-character id and a branch name all resolve to commits other than
  // main's, so HEAD must not move.
  for (const std::string& start :
       std::vector<std::string>{"v1", id("merged").substr(0, 7), "feature"}) {
    auto created = create_branch_work(repo(), "at-" + start, start);
    ASSERT_TRUE(created) << created.error().text();
    EXPECT_EQ(head(), "refs/heads/main");
    // The suffix peels the tag down to its commit; without it the tag object's own id would be
    // compared.
    EXPECT_EQ(id("refs/heads/at-" + start), id(start + "^{commit}"));
  }
  std::vector<std::string> logged = logged_commands();
  // The last creation was given the name feature, yet the logged command has to carry the full
  // commit id.
  EXPECT_NE(logged.back().find(id("feature")), std::string::npos) << logged.back();
  EXPECT_EQ(undo(), "Undid Create branch at-feature.");
  EXPECT_EQ(head(), "refs/heads/main");
  EXPECT_EQ(git_ok(repo(), {"branch", "--list", "at-feature"}), "");
}

TEST_F(BranchCreation, ADetachedHeadSwitchesAndAnUnbornOneOnlyCreates) {
  git_ok(repo(), {"switch", "-q", "--detach", "merged"});
  // The start is the commit of the detached HEAD, so this counts as creating at HEAD and switches.
  ASSERT_TRUE(create_branch_work(repo(), "from-detached", "merged"));
  EXPECT_EQ(head(), "refs/heads/from-detached");
  EXPECT_EQ(undo(), "Undid Create branch from-detached.");
  // HEAD is detached again after the undo, where asking for its symbolic name would fail; the
  // commit is compared instead.
  EXPECT_EQ(git_ok(repo(), {"rev-parse", "HEAD"}), id("merged"));
  // An orphan branch has no commit yet, so no start can equal HEAD.
  git_ok(repo(), {"switch", "-q", "--orphan", "empty"});
  ASSERT_TRUE(create_branch_work(repo(), "from-unborn", "main"));
  EXPECT_EQ(head(), "refs/heads/empty");
}

TEST_F(BranchCreation, RefusalsComeBeforeGitAndChangeNothing) {
  struct Row {
    std::string branch;
    std::string start;
    std::string error;
  };
  // The first row pairs an existing branch with a start that does not exist, which fixes the order
  // of the checks: the name is reported first. An empty error means that the call must fail,
  // whatever its text.
  const std::vector<Row> rows = {
      {"feature", "nothing", "Git failed: local branch `feature` already exists"},
      {"a..b", "main", ""},
      {"@{-1}", "main", ""},
      {"--exec=pwd", "main", ""},
      {"new", "nothing", ""},
      // Shown backwards after the override, or not at all.
      {"fix\u202Etxt.exe", "main",
       "Git failed: the branch name holds the invisible character U+202E; remove it"},
      {"ma\u200Bin", "main",
       "Git failed: the branch name holds the invisible character U+200B; remove it"},
  };
  // After these switches git reads @{-1} as feature, so the shorthand has to be refused as a name
  // rather than expanded.
  git_ok(repo(), {"switch", "-q", "feature"});
  git_ok(repo(), {"switch", "-q", "main"});
  std::string before = fingerprint();
  for (const Row& row : rows) {
    auto created = create_branch_work(repo(), row.branch, row.start);
    ASSERT_FALSE(created) << row.branch;
    if (!row.error.empty()) {
      EXPECT_EQ(created.error().text(), row.error);
    }
    EXPECT_EQ(fingerprint(), before) << row.branch;
  }
}

TEST_F(BranchCreation, AResetMovesTheBranchWithAnUndoUnlessItStays) {
  // merged moves sideways from main's second commit to feature, and the undo below has to bring it
  // back there.
  auto reset = reset_existing_branch_work(repo(), "merged", "feature");
  ASSERT_TRUE(reset) << reset.error().text();
  EXPECT_EQ(id("merged"), id("feature"));
  EXPECT_EQ(undo_count(), 1u);
  ASSERT_TRUE(reset_existing_branch_work(repo(), "merged", "feature"));
  EXPECT_EQ(undo_count(), 1u) << "a reset to where the branch is adds nothing";
  EXPECT_EQ(undo(), "Undid Reset branch merged.");
  EXPECT_EQ(id("merged"), id("main~1"));
  EXPECT_EQ(reset_existing_branch_work(repo(), "missing", "main").error().text(),
            "Git failed: local branch `missing` does not exist");
  // Git refuses to move the checked-out branch: no entry.
  std::size_t entries = undo_count();
  EXPECT_FALSE(reset_existing_branch_work(repo(), "main", "merged"));
  EXPECT_EQ(undo_count(), entries);
}

TEST_F(BranchCreation, RenameRefusalsComeBeforeGitAndChangeNothing) {
  const std::string target = id("merged");
  struct Row {
    std::string branch;
    std::string new_branch;
    std::string expected;
    std::string error;
  };
  // The third field is the commit the caller believes the branch is at. The first row passes
  // main's commit for merged and is refused as changed, although both names are otherwise fine.
  const std::vector<Row> rows = {
      {"merged", "renamed", id("main"),
       "Git failed: branch `merged` changed; review the rename action again"},
      {"merged", "merged", target, "Git failed: the new branch name is unchanged"},
      {"merged", "feature", target, "Git failed: local branch `feature` already exists"},
      {"missing", "renamed", target, "Git failed: local branch `missing` does not exist"},
      {"merged", "--exec=pwd", target, ""},
      {"merged", "@{-1}", target, ""},
      {"merged", "re\u2066named", target,
       "Git failed: the new branch name holds the invisible character U+2066; remove it"},
  };
  // The dash-named branch really exists, so its refusal as a new name comes on top of a ref that
  // git can resolve.
  git_ok(repo(), {"update-ref", "refs/heads/--exec=pwd", target});
  std::string before = fingerprint();
  for (const Row& row : rows) {
    auto renamed = rename_branch_work(repo(), row.branch, row.new_branch, row.expected);
    ASSERT_FALSE(renamed) << row.new_branch;
    if (!row.error.empty()) {
      EXPECT_EQ(renamed.error().text(), row.error);
    }
    EXPECT_EQ(fingerprint(), before) << row.new_branch;
  }
  // A stale id in another letter case is still stale.
  std::string upper = target;
  // The upper-case id names the same commit, but the comparison is by exact text. The same call
  // with the original spelling succeeds next.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(rename_branch_work(repo(), "merged", "renamed", upper));
  auto renamed = rename_branch_work(repo(), "merged", "renamed", target);
  ASSERT_TRUE(renamed) << renamed.error().text();
  EXPECT_EQ(id("renamed"), target);
  EXPECT_EQ(undo_count(), 0u) << "renaming records no undo entry";
}

}  // namespace
}  // namespace vellumark
