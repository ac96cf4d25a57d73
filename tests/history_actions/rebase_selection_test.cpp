/*
 * Plans and executes rebases of an explicit list of commits against real repositories, and checks
 * which lists are refused, with which message, and what a finished or stopped run leaves behind.
 * Refusals are mostly read from the plan, while the runs go through plan and execute in turn, with
 * the head and target ids of the plan handed to the execute. Many expectations rest on the order
 * of the checks, so moving one check ahead of another changes the message a case gets.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rebase_fixture.h"
#include "support/fast_import.h"
#include "support/run_program.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::write_file;

constexpr const char* kContinuous =
    "Git failed: select a continuous range on the checked-out branch ending at its tip; omitted "
    "commits cannot be silently removed by rebase";

class RebaseSelection : public testing::RebaseTest {
 protected:
  // Success comes back as the word "planned", so a case that should have been refused fails with a
  // readable difference instead of reading an error that does not exist.
  std::string plan_error(const std::vector<std::string>& commits, const std::string& target) {
    auto plan = plan_rebase_selection_work(repo(), commits, target);
    return plan ? std::string("planned") : plan.error().text();
  }
  // A branch "long" of `count` commits on top of main, made in one git run.
  void add_long_branch(int count) {
    // Each "data" line must give the exact byte count of what follows, final newline included:
    // "long 1\n" is 7.
    std::string stream;
    for (int i = 1; i <= count; ++i) {
      std::string content = "line " + std::to_string(i) + "\n";
      std::string message = "long " + std::to_string(i) + "\n";
      stream += "commit refs/heads/long\n";
      stream += "committer Fixture Author <fixture@example.invalid> 1704164645 +0000\n";
      stream += "data " + std::to_string(message.size()) + "\n" + message;
      // Only the first commit names a parent. Within one stream, each later commit on the same ref
      // continues from the one before it.
      if (i == 1) stream += "from " + id("main") + "\n";
      stream += "M 100644 inline long.txt\ndata " + std::to_string(content.size()) + "\n" +
                content + "\n";
    }
    write_file(work_ / "stream", stream);
    testing::ProgramResult run = testing::fast_import(repo(), work_ / "stream");
    ASSERT_EQ(run.exit_status, 0) << run.err;
  }
};

TEST_F(RebaseSelection, TheSelectionMustBeTheNewestCommitsOfTheBranch) {
  git_ok(repo(), {"switch", "-q", "side"});
  const std::string tip = id("side");
  struct Case {
    std::string name;
    std::vector<std::string> commits;
    std::string target;
    std::string expected;
  };
  // An empty expected text means that the wording is git's to choose, so only the "Git failed: "
  // prefix is checked. The two-forms case shows that duplicates are found by commit, not by
  // spelling, and the last case that they are reported ahead of a name that does not resolve.
  const std::vector<Case> cases = {
      {"nothing selected", {}, "main", "Git failed: select between 1 and 500 commits to rebase"},
      {"one commit in two forms",
       {"side", tip.substr(0, 9)},
       "main",
       "Git failed: the rebase selection contains duplicate commits"},
      {"down to the root", {"side", "side~1", "side~2", "side~3"}, "main", kContinuous},
      {"a gap", {"side", "side~2"}, "main", kContinuous},
      {"without the tip", {"side~1"}, "main", kContinuous},
      {"target among them",
       {"side", "side~1"},
       "side~1",
       "Git failed: choose a target outside the selected commits"},
      {"target among them abbreviated",
       {"side", "side~1"},
       tip.substr(0, 10),
       "Git failed: choose a target outside the selected commits"},
      {"unknown commit", {"side", "nowhere"}, "main", ""},
      {"a duplicate before an unknown commit",
       {"side", "side", "nowhere"},
       "main",
       "Git failed: the rebase selection contains duplicate commits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = plan_error(c.commits, c.target);
    if (c.expected.empty()) {
      EXPECT_TRUE(error.starts_with("Git failed: ")) << error;
      EXPECT_NE(error, "planned");
    } else {
      EXPECT_EQ(error, c.expected);
    }
  }
  // The selection is empty as well, so this also fixes the order: the missing branch is reported
  // before the size of the selection.
  git_ok(repo(), {"switch", "-q", "--detach", "side"});
  EXPECT_EQ(plan_error({}, "main"), "Git failed: rebase selected requires a checked-out branch");
}

TEST_F(RebaseSelection, MergesAreRefusedWithTheMessageThatFitsThem) {
  git_ok(repo(), {"switch", "-q", "merged"});
  EXPECT_EQ(plan_error({"merged"}, "other"),
            "Git failed: the selection includes merged history; use interactive rebase to review "
            "its full commit plan");
  // A merge whose second parent lies below the base brings no commit of its own.
  std::string flat =
      git_ok(repo(), {"commit-tree", "-p", "main", "-p", "main~2", "-m", "flat", "main^{tree}"});
  // The branch moves on with the next commit, so "flat" is then the ordinary commit and "flat~1"
  // the merge. The range above main holds just those two, both selected, which leaves the merge
  // itself as the reason to refuse.
  git_ok(repo(), {"switch", "-q", "-c", "flat", flat});
  commit_file("f.txt", "flat\n", "after flat");
  EXPECT_EQ(plan_error({"flat", "flat~1"}, "other"),
            "Git failed: rebase selected does not flatten merge commits; use interactive rebase");
}

TEST_F(RebaseSelection, ThePlanIsTheSameInEitherOrder) {
  git_ok(repo(), {"switch", "-q", "side"});
  write_file(repo() / "loose.txt", "loose\n");
  // The spaces around the target are deliberate: target_name must come back as plain "main".
  auto newest_first = plan_rebase_selection_work(repo(), {"side", "side~1"}, " main ");
  auto oldest_first = plan_rebase_selection_work(repo(), {"side~1", "side"}, "main");
  ASSERT_TRUE(newest_first) << newest_first.error().text();
  ASSERT_TRUE(oldest_first) << oldest_first.error().text();
  EXPECT_EQ(newest_first->target_name, "main");
  EXPECT_EQ(newest_first->target, id("main"));
  EXPECT_EQ(newest_first->head, id("side"));
  // This is the parent of the oldest selected commit, not the point where side and main part,
  // which lies one commit lower at side~3.
  EXPECT_EQ(newest_first->merge_base, id("side~2"));
  EXPECT_EQ(newest_first->subject, "third");
  EXPECT_EQ(newest_first->kind, RebasePlanKind::Rebase);
  EXPECT_EQ(newest_first->commits,
            (std::vector<PlannedCommit>{{id("side~1"), "side two"}, {id("side"), "side three"}}));
  ASSERT_EQ(newest_first->files.size(), 2u);
  EXPECT_EQ(newest_first->files[1].path, "s3.txt");
  EXPECT_EQ(newest_first->additions, 2u);
  // An untracked file is listed in the plan but does not stop it.
  EXPECT_EQ(newest_first->dirty_paths, (std::vector<std::string>{"loose.txt"}));
  EXPECT_EQ(newest_first->commits, oldest_first->commits);
  EXPECT_EQ(newest_first->merge_base, oldest_first->merge_base);
  // The target is already the parent of the selected commit, and the plan is still an ordinary
  // rebase.
  auto onto_base = plan_rebase_selection_work(repo(), {"side"}, "side~1");
  ASSERT_TRUE(onto_base) << onto_base.error().text();
  EXPECT_EQ(onto_base->kind, RebasePlanKind::Rebase);
}

TEST_F(RebaseSelection, FiveHundredCommitsArePlannedAndFiveHundredAndOneRefused) {
  add_long_branch(502);
  git_ok(repo(), {"switch", "-q", "long"});
  std::vector<std::string> commits;
  commits.reserve(501);
  // long~0 to long~499 are "long 502" down to "long 3", so the base is "long 2". With 502 commits,
  // long~500 still has a parent on the branch, and the 501st selected commit is refused for the
  // count alone.
  for (int i = 0; i < 500; ++i) commits.push_back("long~" + std::to_string(i));
  auto plan = plan_rebase_selection_work(repo(), commits, "other");
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->commits.size(), 500u);
  EXPECT_EQ(plan->merge_base, id("long~500"));
  EXPECT_EQ(plan->commits.front().subject, "long 3");
  commits.push_back("long~500");
  EXPECT_EQ(plan_error(commits, "other"), "Git failed: select between 1 and 500 commits to rebase");
}

TEST_F(RebaseSelection, AFinishedRebaseIsOneUndoEntryAndLeavesOtherBranchesWhereTheyWere) {
  git_ok(repo(), {"switch", "-q", "side"});
  git_ok(repo(), {"branch", "inner", "side~1"});
  // With this setting git would carry "inner" along, since it points at a commit being replayed.
  // The check on inner below holds only if the rebase overrides it.
  git_ok(repo(), {"config", "rebase.updateRefs", "true"});
  const std::string before = id("side");
  const std::string inner = id("inner");
  auto rebased = rebase_selection({"side", "side~1"}, "main");
  ASSERT_TRUE(rebased) << rebased.error().text();
  EXPECT_EQ(rebased->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(rebased->commit, id("HEAD"));
  // Two commits were replayed, so the second parent back from the new tip is main itself.
  EXPECT_EQ(id("side~2"), id("main"));
  EXPECT_EQ(id("inner"), inner);
  EXPECT_EQ(undo_message(), "Undid Rebase selected onto main.");
  EXPECT_EQ(id("side"), before);
}

TEST_F(RebaseSelection, TheExecuteRefusesWhatMovedSinceThePlan) {
  git_ok(repo(), {"switch", "-q", "side"});
  auto by_names = plan_rebase_selection_work(repo(), {"HEAD", "HEAD~1"}, "main");
  auto by_ids = plan_rebase_selection_work(repo(), {id("side"), id("side~1")}, "main");
  ASSERT_TRUE(by_names && by_ids);
  // The ids must be taken before the next commit, because "side" names a different commit
  // afterwards.
  const std::vector<std::string> ids = {id("side"), id("side~1")};
  commit_file("late.txt", "late\n", "late");
  // HEAD and HEAD~1 now mean "late" and the old tip, which is again a valid range ending at the
  // tip. Only the head id from the plan reveals the change.
  auto moved = execute_rebase_selection_work(repo(), {"HEAD", "HEAD~1"}, "main", by_names->head,
                                             by_names->target, "side");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text(),
            "Git failed: repository history changed; review the selected rebase again");
  // Fixed ids no longer include the tip, so the range check refuses them before the planned head
  // is compared.
  auto gap =
      execute_rebase_selection_work(repo(), ids, "main", by_ids->head, by_ids->target, "side");
  ASSERT_FALSE(gap);
  EXPECT_EQ(gap.error().text(), kContinuous);
}

TEST_F(RebaseSelection, AConflictStopsWithoutAnUndoEntry) {
  git_ok(repo(), {"switch", "-q", "clash"});
  // A conflict is reported as a result, not an error: the repository is left in the middle of the
  // rebase and the journal gains nothing to undo.
  auto stopped = rebase_selection({"clash"}, "main");
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(stopped->commit, id("HEAD"));
  EXPECT_EQ(UndoJournal::process().undo_count(normalize_repository_key(repo())), 0u);
}

}  // namespace
}  // namespace vellumark
