/*
 * Builds a history of awkward commits and checks that planning them as one selection gives the
 * same records as planning each commit alone. The shared helper makes both plans and compares
 * their encoded forms, so a difference in an encoded field fails the test. Tests repeat that
 * comparison with git configured as an outside program and with repository diff settings that
 * could alter a listing. The rest count git runs, inject a failing log command, and compare the
 * errors for entries that do not name a single commit.
 */
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/cherry_pick_selection.h"
#include "history_actions/pick_plan.h"
#include "history_actions_fixture.h"
#include "records/record_fields.h"
#include "repository/snapshot_cache.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;
using Strings = std::vector<std::string>;

// A selection reads all its commits in one listing; these commits are what such a listing can
// get wrong: names that look like git's own records, a rename with an edit, a copy, a binary
// file, a mode change, an empty commit and a root commit of a history of its own.
class SelectionReads : public testing::HistoryActionsTest {
 protected:
  void SetUp() override {
    HistoryActionsTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it must be tested here
    // before using a repository that may not exist.
    if (HasFatalFailure()) return;
    git_ok(repo(), {"switch", "-q", "-c", "odd", "main~2"});
    std::string lines;
    // Ten shared lines keep the later one-line edits far above git's default 50% similarity, so
    // the changed files are still detected as a rename and a copy.
    for (int i = 1; i <= 10; ++i) lines += "line " + std::to_string(i) + "\n";
    write_file(repo() / "lines.txt", lines);
    // Raw diff entries begin with a colon and separate the path with a tab, and forty hex digits
    // look like a commit id, so a parser that splits carelessly would take these names for record
    // boundaries.
    write_file(repo() / ":colon.txt", "colon\n");
    write_file(repo() / "tab\tname.txt", "tab\n");
    write_file(repo() / "0123456789abcdef0123456789abcdef01234567", "hex\n");
    write_file(repo() / "\nled.txt", "led\n");
    git_ok(repo(), {"add", "-A"});
    git_ok(repo(), {"commit", "-q", "-m", "odd names"});
    git_ok(repo(), {"mv", "lines.txt", "moved.txt"});
    write_file(repo() / "moved.txt", lines + "line 11\n");
    write_file(repo() / "blob.bin", std::string("\0\1\2\3", 4));
    std::filesystem::permissions(repo() / ":colon.txt", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    git_ok(repo(), {"add", "-A"});
    git_ok(repo(), {"commit", "-q", "-m", "odd move"});
    // The copy equals moved.txt as the parent commit has it. moved.txt is edited in the same
    // commit because git's ordinary copy detection takes only files changed in that commit as
    // sources.
    write_file(repo() / "copy.txt", lines + "line 11\n");
    write_file(repo() / "moved.txt", lines + "line 11\nline 12\n");
    git_ok(repo(), {"add", "-A"});
    git_ok(repo(), {"commit", "-q", "-m", "odd copy"});
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "odd empty"});
    // An annotated tag is an object of its own, so its id differs from that of odd~1 until it is
    // peeled to the commit.
    git_ok(repo(), {"tag", "-a", "-m", "tagged", "odd-tag", "odd~1"});
    git_ok(repo(), {"switch", "-q", "--orphan", "lonely"});
    write_file(repo() / "root.txt", "root\n");
    write_file(repo() / "root.bin", std::string("\0root", 5));
    git_ok(repo(), {"add", "-A"});
    git_ok(repo(), {"commit", "-q", "-m", "lonely root"});
    // Back to main with nothing left over: untracked or ignored files would otherwise appear as
    // dirty paths in the plans.
    git_ok(repo(), {"switch", "-q", "-f", "main"});
    git_ok(repo(), {"clean", "-q", "-fdx"});
  }

  Strings odd_selection() {
    return {id("odd~3"), id("odd~2"), id("odd~1"), id("odd"), id("lonely")};
  }

  // Each element of the selection's plan beside the plan of its commit alone.
  void expect_single_commit_plans(const Strings& selection) {
    auto plan = plan_cherry_pick_selection_work(repo(), selection);
    ASSERT_TRUE(plan) << plan.error().text();
    ASSERT_EQ(plan->commits.size(), selection.size());
    // Collects the first status letter per path in plan order, dropping similarity scores such as
    // the digits of "R097". moved.txt is renamed in odd~2 and modified in odd~1, which gives "RM".
    std::map<std::string, std::string> statuses;
    for (const CherryPickPlan& commit : plan->commits) {
      SCOPED_TRACE(commit.subject);
      // No mainline parent is passed, so the helper suits only selections without merge commits.
      auto alone = plan_cherry_pick_preview(repo(), commit.commit, std::nullopt);
      ASSERT_TRUE(alone) << alone.error().text();
      EXPECT_EQ(records::encode(commit).value(), records::encode(*alone).value());
      for (const ChangedFile& file : commit.files) statuses[file.path] += file.status.substr(0, 1);
    }
    // The traps are really there.
    EXPECT_EQ(statuses["moved.txt"], "RM");
    EXPECT_EQ(statuses["copy.txt"], "C");
    EXPECT_EQ(statuses["root.bin"], "A");
  }
};

TEST_F(SelectionReads, EveryPlanOfASelectionIsThePlanOfItsCommitAlone) {
  expect_single_commit_plans(odd_selection());
  // The same through git alone, which a configured git makes the read backend.
  testing::FaultGit plain(work_ / "plain-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", plain.program().string());
  expect_single_commit_plans(odd_selection());
}

TEST_F(SelectionReads, DiffSettingsOfTheRepositoryChangeNoPlan) {
  // Settings the listing's git reads and the single-commit reader's does not: an order of the
  // files and hidden gitlinks.
  git_ok(repo(), {"switch", "-q", "-c", "linked", "main~2"});
  // Writes a gitlink entry (mode 160000) straight into the index, so no real submodule has to be
  // cloned.
  git_ok(repo(), {"update-index", "--add", "--cacheinfo", "160000," + id("main") + ",sub"});
  write_file(repo() / "zzz.txt", "last\n");
  git_ok(repo(), {"add", "zzz.txt"});
  git_ok(repo(), {"commit", "-q", "-m", "gitlink"});
  git_ok(repo(), {"switch", "-q", "-f", "main"});
  // Puts zzz.txt first, although it sorts last by path, so a listing that obeyed the order file
  // would differ visibly.
  write_file(work_ / "order", "zzz.txt\ntab*\nroot.txt\n");
  git_ok(repo(), {"config", "diff.orderFile", (work_ / "order").string()});
  git_ok(repo(), {"config", "diff.ignoreSubmodules", "all"});
  git_ok(repo(), {"config", "diff.algorithm", "histogram"});
  Strings selection = odd_selection();
  selection.push_back(id("linked"));
  expect_single_commit_plans(selection);
}

TEST_F(SelectionReads, AFailedListingChangesNoAnswerAndRunsDoNotGrowWithTheSelection) {
  testing::FaultGit fault(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  std::string listed =
      records::encode(plan_cherry_pick_selection_work(repo(), odd_selection()).value()).value();
  // The run count for five commits is kept for comparison with a selection of one. The later count
  // is used without subtracting this one, which relies on clear_faults emptying the list of runs
  // as well.
  std::size_t runs_of_five = fault.runs().size();
  fault.clear_faults();
  // Both hold one root commit, which is read alone.
  ASSERT_TRUE(plan_cherry_pick_selection_work(repo(), {id("lonely")}));
  EXPECT_EQ(fault.runs().size(), runs_of_five);
  fault.clear_faults();
  // With the log command failing, the plan must still succeed and encode to the same bytes as the
  // listed one.
  fault.fail("log", 1);
  auto read_alone = plan_cherry_pick_selection_work(repo(), odd_selection());
  ASSERT_TRUE(read_alone) << read_alone.error().text();
  EXPECT_EQ(records::encode(*read_alone).value(), listed);
}

TEST_F(SelectionReads, EntriesAreResolvedAndRefusedAsOneByOne) {
  // Gives the error of planning the entry by itself, so the rows need not repeat its text. The
  // word "planned" marks an entry that unexpectedly succeeded, and the loop rejects it as an
  // expected value.
  auto alone_error = [&](const std::string& entry) {
    auto alone = plan_cherry_pick_preview(repo(), entry, std::nullopt);
    return alone ? std::string("planned") : alone.error().text();
  };
  struct Row {
    Strings commits;
    std::string error;
  };
  // The tag row and the "lonely^{commit}" row are duplicates only once resolved to commits.
  // Entries such as "--all", "odd~2..odd" and "^odd~1" mean something to git log, which would list
  // other commits for them, so they have to be refused before reaching the listing.
  const std::vector<Row> rows = {
      {{id("odd"), id("merged")},
       "Git failed: pick merge commits individually to choose their mainline parent"},
      {{"odd-tag", id("odd~1")},
       "Git failed: the cherry-pick selection contains duplicate commits"},
      {{"lonely", "lonely^{commit}"},
       "Git failed: the cherry-pick selection contains duplicate commits"},
      {{id("odd"), "no-such-branch"}, alone_error("no-such-branch")},
      {{id("odd"), "--all"}, alone_error("--all")},
      {{id("odd"), "odd~2..odd"}, alone_error("odd~2..odd")},
      {{id("odd"), "^odd~1"}, alone_error("^odd~1")},
      {{id("odd"), "odd~1 "}, alone_error("odd~1 ")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commits.back());
    ASSERT_NE(row.error, "planned");
    auto plan = plan_cherry_pick_selection_work(repo(), row.commits);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error().text(), row.error);
  }
}

}  // namespace
}  // namespace vellumark
