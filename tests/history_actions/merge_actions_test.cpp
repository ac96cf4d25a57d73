/*
 * Runs the merge, fast-forward and merge-into-branch work functions on a real git repository and
 * checks the references, index, log and undo journal they leave. The usual path is a plan that
 * reports a head and a target id, then an execute call that takes those ids back and refuses if
 * the repository no longer matches them. Successful actions are then often walked back and forth
 * through the undo journal with step. Refusals are checked by comparing a print of the repository
 * taken before the call with one taken after it. Two tests put a wrapper in place of git, through
 * an environment variable, to watch or disturb the commands being run.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/fast_forward.h"
#include "history_actions/merge_execution.h"
#include "history_actions/merge_into_branch.h"
#include "history_actions/merge_plan.h"
#include "merge_actions_fixture.h"
#include "repository/inspect_repository.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using contract::MergeMode;
using testing::git_ok;
using testing::write_file;

// Pairs a fresh plan with the execute call that uses its ids; a test that needs stale or foreign
// ids calls the execute functions itself. The helpers are public because the lambdas in the test
// tables reach them through a MergeActions reference, which a test class derived from this one
// could not do with protected members.
class MergeActions : public testing::MergeActionsTest {
 public:
  // The target goes in twice: once as the revision to merge and once as the source name that
  // messages and undo labels show.
  Result<MergeResult> merge(const std::string& target, MergeMode mode) {
    MergePlan plan = merge_plan(target);
    return execute_merge_work(repo(), target, target, plan.head, plan.target, mode);
  }
  // A target that cannot be fast-forwarded to still gets a plan, so the refusal a caller reads
  // here comes from the execute call.
  Result<HistoryActionResult> fast_forward(const std::string& target) {
    auto plan = plan_fast_forward_work(repo(), target);
    EXPECT_TRUE(plan) << plan.error().text();
    return execute_fast_forward_work(repo(), target, plan->head, plan->target);
  }
  // Takes any of the result types. An unexpected success becomes the text "succeeded", so it fails
  // the comparison with a readable value instead of asking a result for an error it does not hold.
  std::string error_of(const auto& result) {
    return result ? std::string("succeeded") : result.error().text();
  }
};

TEST_F(MergeActions, PlansClassifyByIdentityAncestryAndTheMergeOfTheTwoIds) {
  struct Case {
    std::string target;
    MergePlanKind kind;
    std::size_t commits;
    std::string target_name;
  };
  // "clash" has to stay last, because the checks after the loop read the newest log entry and
  // expect its conflict test there. The padded " ahead\t" shows that the name is trimmed before it
  // is resolved and reported. An ancestor such as main~1 counts zero commits, since main already
  // has it.
  const std::vector<Case> cases = {
      {"HEAD", MergePlanKind::AlreadyUpToDate, 0, "HEAD"},
      {"main~1", MergePlanKind::AlreadyUpToDate, 0, "main~1"},
      {" ahead\t", MergePlanKind::FastForward, 1, "ahead"},
      {"side", MergePlanKind::MergeCommit, 3, "side"},
      {"clash", MergePlanKind::Conflict, 1, "clash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    MergePlan plan = merge_plan(c.target);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.commits.size(), c.commits);
    EXPECT_EQ(plan.commit_count, c.commits);
    EXPECT_EQ(plan.target_name, c.target_name);
    EXPECT_EQ(plan.head, id("main"));
  }
  // The conflict test merged the two ids the plan reports, not whatever HEAD is by then.
  const std::string command = last_log_entry().command;
  EXPECT_NE(command.find(id("main") + " " + id("clash")), std::string::npos) << command;
  // git merge-tree exits with a failure when it finds conflicts, so the log shows a failed run
  // although the plan itself succeeded.
  EXPECT_FALSE(last_log_entry().succeeded);

  // "side" leaves main at main~2 and has three commits. The plan's subject is that of the target's
  // tip, "side three", while the commit list starts with the oldest, "side one".
  MergePlan side = merge_plan("side");
  EXPECT_EQ(side.merge_base, id("main~2"));
  EXPECT_EQ(side.subject, "side three");
  EXPECT_EQ(side.commits.front().subject, "side one");
  EXPECT_EQ(side.file_count, 3u);
  EXPECT_EQ(side.additions, 3u);

  // A name that is empty once trimmed is refused with its own text instead of being handed to git.
  auto blank = plan_merge_work(repo(), " \t ");
  EXPECT_EQ(error_of(blank), "Git failed: choose a branch or commit to merge");
}

// The linked worktree holds "side" checked out, which is what makes it unusable as a destination
// in the third case.
TEST_F(MergeActions, IntoBranchPlansRefuseWhatTheyCannotMergeWithoutACheckout) {
  git_ok(repo(), {"worktree", "add", "-q", (work_ / "linked").string(), "side"});
  struct Case {
    std::string destination;
    std::string source;
    std::string outcome;
  };
  // "other" appears twice as the destination: it plans with main, the checked-out branch, as the
  // source and is refused with "side", so that refusal depends on the source. In the last case
  // main~1 names a commit but not a branch, and git's own text comes through.
  const std::vector<Case> cases = {
      {"main", "main", "Git failed: choose a different local branch as the merge destination"},
      {"other", "side", "Git failed: choose a different local branch as the merge destination"},
      {"side", "main", "Git failed: the selected branch is checked out in another worktree"},
      {"other", "main", "mergeCommit"},
      {"main~1", "main", "Git failed: fatal: 'main~1' is not a valid branch name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    auto plan = plan_merge_into_branch_work(repo(), c.destination, c.source);
    // The outcome column holds either the kind of a plan or the text of an error. An unexpected
    // success or failure therefore shows up as a mismatch in one of the two branches.
    if (plan) {
      EXPECT_EQ(merge_plan_kind_text(plan->kind), c.outcome);
      EXPECT_TRUE(plan->dirty_paths.empty());
    } else {
      EXPECT_EQ(plan.error().text(), c.outcome);
    }
  }
  // With HEAD detached, even the pair that planned above is refused.
  git_ok(repo(), {"switch", "-q", "--detach"});
  EXPECT_EQ(error_of(plan_merge_into_branch_work(repo(), "other", "main")),
            "Git failed: merge requires a checked out branch");
}

// Refusals leave refs, index, working tree, log and journal as they were.
TEST_F(MergeActions, AMovedHeadOrTargetOrAPlanByNameChangesNothing) {
  // Both actions keep the same guards and differ only in the noun their refusals carry, so one
  // table of changes serves both.
  struct Action {
    std::string noun;
    std::function<std::string(MergeActions&, const std::string& target, const std::string& head,
                              const std::string& expected_target)>
        execute;
  };
  const std::vector<Action> actions = {
      {"fast-forward",
       [](MergeActions& t, const std::string& target, const std::string& head,
          const std::string& expected) {
         return t.error_of(execute_fast_forward_work(t.repo(), target, head, expected));
       }},
      {"merge",
       [](MergeActions& t, const std::string& target, const std::string& head,
          const std::string& expected) {
         return t.error_of(
             execute_merge_work(t.repo(), target, target, head, expected, MergeMode::Default));
       }},
  };
  struct Case {
    std::string name;
    // Acts as another program would after the plan; answers the expected target to send.
    std::function<std::string(MergeActions&, const std::string& planned)> change;
    std::string refusal;  // "HEAD" or "history"
  };
  // The first change moves HEAD and leaves the target alone. The second moves "ahead" one commit
  // on while main stays put, as branch_with_commit switches back to main. The third moves nothing:
  // "ahead" resolves to the right commit, yet a name is not accepted where the planned id is
  // expected.
  const std::vector<Case> cases = {
      {"outside commit",
       [](MergeActions& t, const std::string& planned) {
         t.commit_file("outside.txt", "outside\n", "outside");
         return planned;
       },
       "HEAD"},
      {"moved target",
       [](MergeActions& t, const std::string& planned) {
         t.branch_with_commit("moved", "ahead", "d.txt", "dee\n", "moved");
         git_ok(t.repo(), {"branch", "-f", "ahead", "moved"});
         return planned;
       },
       "history"},
      {"expected target by name", [](MergeActions&, const std::string&) { return "ahead"; },
       "history"},
  };
  for (const Action& action : actions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(action.noun + ": " + c.name);
      rebuild();
      // The order matters: head and target are read as a plan would have seen them, then the
      // outside change runs, and only then is the fingerprint taken. Taken earlier, it would blame
      // the outside change on the refused action.
      std::string head = id("HEAD");
      std::string expected = c.change(*this, id("ahead"));
      std::string before = fingerprint();
      std::string text = action.execute(*this, "ahead", head, expected);
      EXPECT_EQ(text, c.refusal == "HEAD"
                          ? "Git failed: HEAD changed; review the " + action.noun + " action again"
                          : "Git failed: repository history changed; review the " + action.noun +
                                " action again");
      // The recomputed merge plan logs no merge-tree run for a fast-forward kind.
      EXPECT_EQ(fingerprint(), before);
    }
  }
}

TEST_F(MergeActions, OneUntrackedFileRefusesEveryModeAndTheFastForwardBeforeItsTest) {
  write_file(repo() / "untracked.txt", "new\n");
  for (MergeMode mode : {MergeMode::Default, MergeMode::IntoWorkingTree, MergeMode::NoFastForward,
                         MergeMode::RebaseAndMerge, MergeMode::SquashMerge}) {
    // Planning "side" logs a merge-tree run, so the full fingerprint would differ here even though
    // the merge is refused.
    std::string before = state_print();
    EXPECT_EQ(error_of(merge("side", mode)), "Git failed: merge requires a clean working tree");
    EXPECT_EQ(state_print(), before);
  }
  // main~1 lies behind: the fast-forward is impossible, yet the clean check comes first.
  std::string before = fingerprint();
  EXPECT_EQ(error_of(fast_forward("main~1")),
            "Git failed: fast-forward requires a clean working tree");
  EXPECT_EQ(fingerprint(), before);
  // With the file gone the same call reaches the next check, which proves that the first refusal
  // had hidden the second.
  std::filesystem::remove(repo() / "untracked.txt");
  EXPECT_EQ(error_of(fast_forward("main~1")),
            "Git failed: main cannot fast-forward to the selected commit");
}

// Undo, redo and undo again of each mode, with what each step moves.
TEST_F(MergeActions, EachModeUndoesRedoesAndUndoesAgain) {
  // The moved list is exact: a watched reference missing from it must keep its commit.
  struct Case {
    std::string name;
    std::function<std::string(MergeActions&)> act;  // the error, or empty
    std::string label;
    std::vector<std::string> moved;  // references the entry moves
  };
  // Rebase and merge moves two branches for "side": it is rebased onto main's tip, then main moves
  // up to it. "ahead" already sits on main's tip, so its rebase changes nothing and only main
  // moves. Labels name the source for merges, but the branch that moves for a plain fast-forward.
  const std::vector<Case> cases = {
      {"fast-forward",
       [](MergeActions& t) { return t.fast_forward("ahead") ? "" : "failed"; },
       "Fast-forward main",
       {"refs/heads/main"}},
      {"default, fast-forward kind",
       [](MergeActions& t) { return t.merge("ahead", MergeMode::Default) ? "" : "failed"; },
       "Merge ahead",
       {"refs/heads/main"}},
      {"default, merge commit",
       [](MergeActions& t) { return t.merge("side", MergeMode::Default) ? "" : "failed"; },
       "Merge side",
       {"refs/heads/main"}},
      {"no fast-forward",
       [](MergeActions& t) { return t.merge("ahead", MergeMode::NoFastForward) ? "" : "failed"; },
       "Merge ahead",
       {"refs/heads/main"}},
      {"squash",
       [](MergeActions& t) { return t.merge("side", MergeMode::SquashMerge) ? "" : "failed"; },
       "Squash merge side",
       {"refs/heads/main"}},
      {"rebase and merge",
       [](MergeActions& t) { return t.merge("side", MergeMode::RebaseAndMerge) ? "" : "failed"; },
       "Rebase and merge side",
       {"refs/heads/main", "refs/heads/side"}},
      {"rebase and merge, fast-forward kind",
       [](MergeActions& t) { return t.merge("ahead", MergeMode::RebaseAndMerge) ? "" : "failed"; },
       "Rebase and merge ahead",
       {"refs/heads/main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    std::map<std::string, std::string> before;
    for (std::string ref : {"refs/heads/main", "refs/heads/side", "refs/heads/ahead"}) {
      before[ref] = id(ref);
    }
    ASSERT_EQ(c.act(*this), "");
    std::map<std::string, std::string> after;
    for (const auto& [ref, commit] : before) after[ref] = id(ref);
    for (const auto& [ref, commit] : before) {
      // Compared in both directions, so a listed reference that stayed fails the test just as an
      // unlisted one that moved does.
      bool moves = std::find(c.moved.begin(), c.moved.end(), ref) != c.moved.end();
      EXPECT_EQ(after[ref] != commit, moves) << ref;
    }
    // Rebase and merge checks out the source branch on its way, so HEAD must have been brought
    // back to main.
    EXPECT_EQ(git_ok(repo(), {"symbolic-ref", "HEAD"}), "refs/heads/main");
    EXPECT_EQ(step(UndoDirection::Undo), "Undid " + c.label + ".");
    for (const auto& [ref, commit] : before) EXPECT_EQ(id(ref), commit) << ref;
    EXPECT_EQ(git_ok(repo(), {"status", "--porcelain"}), "");
    EXPECT_EQ(step(UndoDirection::Redo), "Redid " + c.label + ".");
    for (const auto& [ref, commit] : after) EXPECT_EQ(id(ref), commit) << ref;
    // The second undo shows that redo put back an entry that can itself be undone.
    EXPECT_EQ(step(UndoDirection::Undo), "Undid " + c.label + ".");
    for (const auto& [ref, commit] : before) EXPECT_EQ(id(ref), commit) << ref;
  }
}

TEST_F(MergeActions, ASquashMergeCommitsOnceWithHeadAsItsOnlyParent) {
  std::string head = id("main");
  auto result = merge("side", MergeMode::SquashMerge);
  ASSERT_TRUE(result) << result.error().text();
  // %P prints every parent, so a true merge commit would give two ids here and fail the
  // comparison.
  EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%P"}), head);
  EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%B"}),
            "Squash merge side into main\n\nCommit sha: " + id("side"));
  EXPECT_EQ(result->commit, id("main"));
}

// The fast-forward comes first to put an entry that could be undone beneath the one that cannot.
TEST_F(MergeActions, IntoTheWorkingTreeCannotBeUndoneAndBlocksOlderEntries) {
  ASSERT_TRUE(fast_forward("ahead"));
  std::string head = id("main");
  auto result = merge("side", MergeMode::IntoWorkingTree);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->commit, head);
  EXPECT_EQ(id("main"), head);
  // The merge's changes are staged, while main and the reported commit stay at the old head.
  EXPECT_NE(git_ok(repo(), {"diff", "--cached", "--name-only"}), "");
  const std::string refusal =
      "Git failed: Cannot undo Into working tree for side yet; commit, stash, or discard the "
      "applied changes manually.";
  // Asked twice, because a refused undo must leave its entry on top: were it dropped, the second
  // call would undo the fast-forward. The count of 2 is that fast-forward plus the working tree
  // merge.
  EXPECT_EQ(step(UndoDirection::Undo), refusal);
  EXPECT_EQ(step(UndoDirection::Undo), refusal);
  EXPECT_EQ(undo_count(), 2u);
}

// A conflict is an answer, not an error: the result succeeds and reports the state git stopped in,
// while the log keeps git's failed exit. No journal entry is made, since nothing has been
// committed.
TEST_F(MergeActions, AStopAtConflictsSucceedsInGitsStateAndRecordsNothing) {
  std::string head = id("main");
  auto stopped = merge("clash", MergeMode::Default);
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_EQ(stopped->repository.repository_state, RepositoryState::Merge);
  EXPECT_EQ(stopped->commit, head);
  EXPECT_NE(stopped->output.find("CONFLICT"), std::string::npos) << stopped->output;
  EXPECT_EQ(undo_count(), 0u);
  GitOperationLogEntry logged = last_log_entry();
  EXPECT_TRUE(logged.command.starts_with("git merge")) << logged.command;
  EXPECT_FALSE(logged.succeeded);

  // The stopped merge has to be cleared away first, as the next merge requires a clean working
  // tree.
  git_ok(repo(), {"merge", "--abort"});
  std::string clash = id("clash");
  auto rebasing = merge("clash", MergeMode::RebaseAndMerge);
  ASSERT_TRUE(rebasing) << rebasing.error().text();
  EXPECT_EQ(rebasing->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(rebasing->commit, head);
  EXPECT_EQ(undo_count(), 0u);
  // git moves a rebased branch only when the rebase finishes, so "clash" keeps its old commit
  // during the stop.
  EXPECT_EQ(id("refs/heads/clash"), clash);
}

TEST_F(MergeActions, RebaseAndMergeNamesOnlyACheckedBranchAfterTheEndOfOptions) {
  // Made with update-ref because git's branch commands refuse a name that starts with a dash. Read
  // as an option of git rebase, this name would run a command instead of choosing a branch.
  git_ok(repo(), {"update-ref", "refs/heads/--exec=pwd", id("side")});
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  MergePlan plan = merge_plan("--exec=pwd");
  ASSERT_EQ(plan.target, id("side"));
  git.clear_faults();
  std::string before = state_print();
  auto refused = execute_merge_work(repo(), "--exec=pwd", "--exec=pwd", plan.head, plan.target,
                                    MergeMode::RebaseAndMerge);
  EXPECT_EQ(error_of(refused), "Git failed: fatal: '--exec=pwd' is not a valid branch name");
  // Looks at the commands that were really started: the refusal has to come before any rebase, not
  // from one that failed.
  for (const std::string& verb : git.runs()) EXPECT_NE(verb, "rebase");
  EXPECT_EQ(state_print(), before);

  ASSERT_TRUE(merge("side", MergeMode::RebaseAndMerge));
  std::vector<std::string> commands = logged_commands();
  // The refused merge moved nothing, so the first plan's head is still the commit "side" is
  // rebased onto. The branch name follows --end-of-options, where git no longer reads it as an
  // option.
  const std::string o = plan.head;
  EXPECT_NE(
      std::find(commands.begin(), commands.end(), "git rebase --end-of-options " + o + " side"),
      commands.end());
  EXPECT_NE(
      std::find(commands.begin(), commands.end(), "git switch --no-guess --end-of-options main"),
      commands.end());
}

TEST_F(MergeActions, IntoAnotherBranchMovesTheDestinationAloneAndUndoes) {
  // Includes the bytes of the index file, so a changed index is noticed even when git status would
  // print the same.
  std::string tree = tree_state();
  auto plan = plan_merge_into_branch_work(repo(), "other", "main");
  ASSERT_TRUE(plan) << plan.error().text();
  std::string other = id("other");
  auto result = execute_merge_into_branch_work(repo(), "other", "main", plan->head, plan->target,
                                               MergeMode::Default);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->output, "Merged main into other");
  EXPECT_EQ(id("other"), result->commit);
  // The destination's old tip is the first parent and the source the second, as if the merge had
  // been made with "other" checked out.
  EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%P%n%s", "other"}),
            other + " " + id("main") + "\nMerge main into other");
  EXPECT_EQ(tree_state(), tree);
  EXPECT_EQ(step(UndoDirection::Undo), "Undid Merge main into other.");
  EXPECT_EQ(id("other"), other);
  EXPECT_EQ(step(UndoDirection::Redo), "Redid Merge main into other.");
  EXPECT_EQ(id("other"), result->commit);
  EXPECT_EQ(tree_state(), tree);

  // The redo moved "other", so the plan's ids are stale by now. The strategy is still refused
  // first, and only a strategy that is allowed here gets as far as the history check.
  EXPECT_EQ(error_of(execute_merge_into_branch_work(repo(), "other", "main", plan->head,
                                                    plan->target, MergeMode::RebaseAndMerge)),
            "Git failed: this merge strategy requires the destination to be checked out");
  EXPECT_EQ(error_of(execute_merge_into_branch_work(repo(), "other", "main", plan->head,
                                                    plan->target, MergeMode::Default)),
            "Git failed: branch history changed; review the merge action again");
}

TEST_F(MergeActions, ADestinationMovedBeforeTheRefUpdateKeepsGitsTextAndNoEntry) {
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  auto plan = plan_merge_into_branch_work(repo(), "other", "main");
  ASSERT_TRUE(plan) << plan.error().text();
  const std::string elsewhere = id("side");
  // Moves "other" right before the first update-ref run, after the action has compared the planned
  // ids. What stops the overwrite is update-ref itself, which fails when the reference no longer
  // has the value it was told to expect.
  git.before("update-ref", 1,
             "/usr/bin/git -C '" + repo().string() + "' update-ref refs/heads/other " + elsewhere);
  auto result = execute_merge_into_branch_work(repo(), "other", "main", plan->head, plan->target,
                                               MergeMode::NoFastForward);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("cannot lock ref 'refs/heads/other'"), std::string::npos)
      << result.error().text();
  // The other program's move survives, and the journal gets no entry for a merge that never
  // reached the branch.
  EXPECT_EQ(id("other"), elsewhere);
  EXPECT_EQ(undo_count(), 0u);
  // The commit made for the merge is in the object store and on no reference.
  flush_git_operation_log();
  // git commit-tree prints the id of the commit it makes, so the logged output is the id. The loop
  // keeps the newest match, and the length check stops the test if none was found.
  std::string made;
  for (const GitOperationLogEntry& entry : read_git_operation_log(canonical_repo())) {
    if (entry.command.starts_with("git commit-tree")) made = entry.output;
  }
  ASSERT_EQ(made.size(), 40u) << made;
  git_ok(repo(), {"cat-file", "-e", made});
  EXPECT_EQ(git_ok(repo(), {"for-each-ref", "--contains", made}), "");
}

TEST_F(MergeActions, FastForwardNeedsABornCheckedOutBranchAndATargetAhead) {
  // Being level with the target is not an error when planning: the plan succeeds, says no
  // fast-forward is possible and lists nothing.
  auto same = plan_fast_forward_work(repo(), "main");
  ASSERT_TRUE(same) << same.error().text();
  EXPECT_FALSE(same->fast_forward_possible);
  EXPECT_TRUE(same->commits.empty());
  EXPECT_EQ(same->additions, 0u);
  auto ahead = plan_fast_forward_work(repo(), "ahead");
  ASSERT_TRUE(ahead);
  EXPECT_TRUE(ahead->fast_forward_possible);
  EXPECT_EQ(ahead->branch, "main");
  EXPECT_EQ(ahead->commits.size(), 1u);
  EXPECT_EQ(ahead->file_count, 1u);

  git_ok(repo(), {"switch", "-q", "--detach"});
  EXPECT_EQ(error_of(plan_fast_forward_work(repo(), "ahead")),
            "Git failed: fast-forward requires a checked-out branch");
  // An orphan branch is checked out but has no commit yet, so it passes the detached HEAD check
  // and meets a refusal of its own.
  git_ok(repo(), {"switch", "-q", "--orphan", "empty"});
  EXPECT_EQ(error_of(plan_fast_forward_work(repo(), "ahead")),
            "Git failed: fast-forward requires a checked-out branch with a commit");
}

TEST_F(MergeActions, MessagesNameTheSourceAsReadAndADetachedHead) {
  struct Case {
    std::string source;
    std::string shown;
  };
  // For the commit message, outer blanks go and each inner run of blanks or line breaks becomes
  // one space: " feature  x\t" turns into "feature x". A name with nothing left is shown as
  // "selected branch".
  const std::vector<Case> cases = {
      {" feature  x\t", "feature x"}, {"line\nbreak", "line break"}, {" \t ", "selected branch"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    rebuild();
    git_ok(repo(), {"switch", "-q", "--detach", "main"});
    std::string head = id("HEAD");
    MergePlan plan = merge_plan("side");
    // Only "side" decides what is merged; the source name is for display, which is why it need not
    // name anything in the repository.
    auto result =
        execute_merge_work(repo(), "side", c.source, plan.head, plan.target, MergeMode::Default);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%B"}),
              "Merge " + c.shown + " into detached HEAD\n\nCommit sha: " + id("side"));
    // The label keeps the name as it came; the entry moves HEAD itself.
    EXPECT_EQ(step(UndoDirection::Undo), "Undid Merge " + c.source + ".");
    EXPECT_EQ(id("HEAD"), head);
  }
}

}  // namespace
}  // namespace vellumark
