/*
 * Runs three kinds of rebase against real repositories: the checked-out branch, another branch, or
 * a selection of commits, each onto a target. A plan comes first, and the execution takes the head
 * and target ids of that plan and refuses when either no longer matches. Around the rebase, local
 * changes are stashed and put back, and a recovery file exists for as long as they are still owed.
 * The tests compare status, index, refs, stash and undo journal before and after, and check
 * refusals by their exact text.
 */
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "history_actions/recovery_execution.h"
#include "history_actions/stale_state_cleanup.h"
#include "rebase_fixture.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;

class RebaseActions : public testing::RebaseTest {
 protected:
  // The script goes into the repository's own hooks folder, so it has to be written again after a
  // rebuild.
  void hook(const std::string& name, const std::string& body) {
    testing::write_script(repo() / ".git" / "hooks" / name, body + "\n");
  }
  // Staged and unstaged changes to one file, a mode change and an untracked file.
  void make_local_changes() {
    // The index holds one line for s3.txt and the working tree two, and both differ from HEAD. A
    // restore that mixed up staged and unstaged content would therefore show.
    write_file(repo() / "s3.txt", "side three staged\n");
    git_ok(repo(), {"add", "s3.txt"});
    write_file(repo() / "s3.txt", "side three staged\nand unstaged\n");
    ::chmod((repo() / "s1.txt").c_str(), 0755);
    write_file(repo() / "untracked.txt", "untracked\n");
  }
  // The journal is shared by the whole process, so the count is asked for under the key of this
  // repository.
  std::size_t undo_entries() {
    return UndoJournal::process().undo_count(normalize_repository_key(repo()));
  }
  // The fixture with a branch inside the commits a rebase of side replays and a commit that
  // autosquash would fold; built once, copied for every row of a table.
  void arrange_row() {
    const std::string kept = "rebase rows";
    std::filesystem::remove_all(repo());
    // The first row finds nothing kept and goes on to build the repository; later rows return here
    // with a copy.
    if (testing::copy_kept_repository(kept, repo())) return;
    build_repository();
    // Made before the fixup commit, so inner points at side two, the second of the commits to be
    // replayed. With rebase.updateRefs in force Git would move it along.
    git_ok(repo(), {"branch", "inner", "side~1"});
    git_ok(repo(), {"switch", "-q", "side"});
    commit_file("s1.txt", "side one fixed\n", "fixup! side one");
    git_ok(repo(), {"switch", "-q", "main"});
    // Kept before the row adds its configuration or hook, so neither gets into the copies of later
    // rows.
    testing::keep_repository(kept, repo());
  }
};

TEST_F(RebaseActions, ThePlanTellsTheThreeKinds) {
  git_ok(repo(), {"switch", "-q", "side"});
  // side already contains side~1, so there is nothing to replay. The tip of side as its own target
  // gives the same kind.
  auto up_to_date = plan_rebase_work(repo(), "side~1");
  ASSERT_TRUE(up_to_date) << up_to_date.error().text();
  EXPECT_EQ(up_to_date->kind, RebasePlanKind::AlreadyUpToDate);
  EXPECT_TRUE(up_to_date->commits.empty());
  EXPECT_TRUE(up_to_date->files.empty());
  EXPECT_EQ(up_to_date->additions, 0u);
  auto same = plan_rebase_work(repo(), "side");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->kind, RebasePlanKind::AlreadyUpToDate);

  // Blanks around the target are cut off, and the plan carries the bare name.
  auto diverged = plan_rebase_work(repo(), " \tmain \n");
  ASSERT_TRUE(diverged) << diverged.error().text();
  EXPECT_EQ(diverged->kind, RebasePlanKind::Rebase);
  EXPECT_EQ(diverged->target_name, "main");
  EXPECT_EQ(diverged->target, id("main"));
  EXPECT_EQ(diverged->head, id("side"));
  // main and side part at main~2. The commits are those of side after that point, oldest first,
  // while the subject is the one of the target's tip.
  EXPECT_EQ(diverged->merge_base, id("main~2"));
  EXPECT_EQ(diverged->subject, "third");
  std::vector<std::string> subjects;
  for (const PlannedCommit& commit : diverged->commits) subjects.push_back(commit.subject);
  EXPECT_EQ(subjects, (std::vector<std::string>{"side one", "side two", "side three"}));
  ASSERT_EQ(diverged->files.size(), 3u);
  EXPECT_EQ(diverged->files[0].path, "s1.txt");
  EXPECT_EQ(diverged->additions, 3u);
  EXPECT_TRUE(diverged->dirty_paths.empty());

  // main~2 is an ancestor of main, so HEAD only has to move ahead. The commits listed are then the
  // ones it would gain, second and third, and an untracked file alone already counts as a dirty
  // path.
  git_ok(repo(), {"switch", "-q", "--detach", "main~2"});
  write_file(repo() / "loose.txt", "loose\n");
  auto forward = plan_rebase_work(repo(), "main");
  ASSERT_TRUE(forward) << forward.error().text();
  EXPECT_EQ(forward->kind, RebasePlanKind::FastForward);
  subjects.clear();
  for (const PlannedCommit& commit : forward->commits) subjects.push_back(commit.subject);
  EXPECT_EQ(subjects, (std::vector<std::string>{"second", "third"}));
  EXPECT_EQ(forward->dirty_paths, (std::vector<std::string>{"loose.txt"}));

  // Without -p, commit-tree makes a commit that has no parent. It shares its tree with main but no
  // history, so there is no merge base.
  std::string lonely = git_ok(repo(), {"commit-tree", "-m", "lonely", id("main") + "^{tree}"});
  git_ok(repo(), {"update-ref", "refs/heads/lonely", lonely});
  auto unrelated = plan_rebase_work(repo(), "lonely");
  ASSERT_FALSE(unrelated);
  EXPECT_EQ(unrelated.error().text(), "Git failed: the histories to rebase have no common commit");
  auto blank = plan_rebase_work(repo(), " \t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text(), "Git failed: choose a branch or commit to rebase onto");
}

// The paths come from git's raw NUL-separated status: nothing of a name is lost or altered.
TEST_F(RebaseActions, DirtyPathsAreThePathsWhole) {
  commit_file("a", "first\n", "a file named a");
  write_file(repo() / "a", "changed\n");
  // In its line-based output Git would quote a name with a newline, a quotation mark or a byte
  // outside ASCII. The byte in the last name is not valid UTF-8 either, so the paths must be
  // handled as plain bytes.
  const std::vector<std::string> untracked = {"with blank.txt", "new\nline.txt", "quo\"te.txt",
                                              "bad\xff.txt"};
  for (const std::string& name : untracked) write_file(repo() / name, "x\n");
  // A staged rename has two paths in Git's status. The expected list holds only the new one, and
  // the old b.txt must not turn up as an entry of its own.
  git_ok(repo(), {"mv", "b.txt", "moved b.txt"});
  auto plan = plan_rebase_work(repo(), "side");
  ASSERT_TRUE(plan) << plan.error().text();
  std::vector<std::string> paths = plan->dirty_paths;
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> expected = untracked;
  expected.insert(expected.end(), {"a", "moved b.txt"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(paths, expected);
  // In Git's short status format an unstaged change begins with a blank, so trimming the output
  // before splitting it would cut into the first path, which here is a single letter.
  EXPECT_EQ(plan->dirty_paths.front(), "a");
}

TEST_F(RebaseActions, LocalChangesComeBackStagedAsTheyWereAfterADivergedRebase) {
  git_ok(repo(), {"switch", "-q", "side"});
  const std::string before_head = id("HEAD");
  make_local_changes();
  const std::string status_before = status();
  const std::string staged_before = staged();
  auto rebased = rebase_onto("main");
  ASSERT_TRUE(rebased) << rebased.error().text();
  EXPECT_EQ(rebased->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(rebased->commit, id("HEAD"));
  // side has three commits of its own, so the target must be the third ancestor of the rebased
  // tip.
  EXPECT_EQ(id("HEAD~3"), id("main"));
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(staged(), staged_before);
  EXPECT_EQ(read_file(repo() / "s3.txt"), "side three staged\nand unstaged\n");
  // Once the changes are back, neither the automatic stash nor the recovery file may remain, or
  // the next history action would find changes still waiting to be restored.
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  // Stashing, rebasing and restoring count as one action, so a single undo takes back the whole
  // rebase.
  EXPECT_EQ(undo_entries(), 1u);
  // The checked-out branch goes back with a hard reset, which tracked changes would lose.
  EXPECT_EQ(undo_message(),
            "Git failed: cannot undo history action with tracked working-tree changes");
  // The hard reset drops the tracked changes but leaves untracked.txt in place, so the undo that
  // follows also shows that untracked files do not block it.
  git_ok(repo(), {"reset", "-q", "--hard"});
  EXPECT_EQ(undo_message(), "Undid Rebase onto main.");
  EXPECT_EQ(id("side"), before_head);
  EXPECT_EQ(undo_message(UndoDirection::Redo), "Redid Rebase onto main.");
  EXPECT_EQ(id("side"), rebased->commit);
}

TEST_F(RebaseActions, AFastForwardMovesTheBranchToTheTarget) {
  // behind has no commits of its own, so it ends on the very commit of main and nothing is
  // replayed.
  git_ok(repo(), {"switch", "-q", "-c", "behind", "main~2"});
  auto moved = rebase_onto("main");
  ASSERT_TRUE(moved) << moved.error().text();
  EXPECT_EQ(id("behind"), id("main"));
  EXPECT_EQ(moved->commit, id("main"));
  EXPECT_EQ(undo_message(), "Undid Rebase onto main.");
  EXPECT_EQ(id("behind"), id("main~2"));
  // The undo has put behind back on main~2, so this target leaves nothing to do. The execution
  // refuses that instead of reporting a success without effect.
  EXPECT_EQ(error_of(rebase_onto("main~2")),
            "Git failed: the current branch is already based on the selected target");
}

TEST_F(RebaseActions, ADetachedHeadIsRebasedAndItsEntryMovesHead) {
  git_ok(repo(), {"switch", "-q", "--detach", "side"});
  auto rebased = rebase_onto("main");
  ASSERT_TRUE(rebased) << rebased.error().text();
  EXPECT_EQ(id("HEAD~3"), id("main"));
  // Only HEAD was rebased: the branch side, whose tip it started from, still parts from main at
  // main~2.
  EXPECT_EQ(id("side~3"), id("main~2"));
  EXPECT_EQ(undo_message(), "Undid Rebase onto main.");
  EXPECT_EQ(id("HEAD"), id("side"));
}

TEST_F(RebaseActions, AConflictStopsInTheRebaseStateAndAbortBringsTheChangesBack) {
  git_ok(repo(), {"switch", "-q", "clash"});
  // A file that is new in the index and an untracked one both have to be set aside before the
  // rebase, and both must survive its stop.
  write_file(repo() / "new.txt", "staged new\n");
  git_ok(repo(), {"add", "new.txt"});
  write_file(repo() / "notes.txt", "untracked\n");
  const std::string status_before = status();
  auto stopped = rebase_onto("main");
  // A stop at a conflict is a successful result, so a caller has to look at the repository state
  // to learn that the rebase is unfinished.
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(stopped->commit, id("HEAD"));
  EXPECT_NE(stopped->output.find("CONFLICT"), std::string::npos) << stopped->output;
  // An unfinished rebase has no undo entry yet, and the recovery file stays because the local
  // changes are still set aside.
  EXPECT_EQ(undo_entries(), 0u);
  EXPECT_TRUE(std::filesystem::exists(recovery_file()));
  // The stop is the user's unsuccessful run in the log, with git's output.
  flush_git_operation_log();
  std::vector<GitOperationLogEntry> logged = read_git_operation_log(canonical_repo());
  // Searched for by its text, since the rebase need not be the last command in the log.
  auto rebase = std::find_if(logged.begin(), logged.end(), [](const GitOperationLogEntry& entry) {
    return entry.command.find(" rebase --merge ") != std::string::npos;
  });
  ASSERT_NE(rebase, logged.end());
  EXPECT_FALSE(rebase->succeeded);
  EXPECT_FALSE(rebase->automatic);
  EXPECT_NE(rebase->output.find("CONFLICT"), std::string::npos);
  // Nothing of the stopped rebase is the clean-up's to finish.
  ASSERT_TRUE(cleanup_stale_interactive_rebase_plan_state_work(repo()));
  EXPECT_TRUE(std::filesystem::exists(recovery_file()));
  // A selection is refused by its plan already, so no second rebase can start on top of the
  // stopped one.
  auto second = plan_rebase_selection_work(repo(), {"HEAD"}, "main");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(),
            "Git failed: finish or abort the current Git operation before changing history");
  // This does more than end the rebase in Git: the changes set aside at its start come back with
  // their staged state, and only then are the stash entry and the recovery file no longer needed.
  auto aborted = execute_operation_recovery_work(repo(), RepositoryState::Rebase,
                                                 contract::OperationRecoveryAction::Abort, false);
  ASSERT_TRUE(aborted) << aborted.error().text();
  EXPECT_EQ(aborted->repository.repository_state, RepositoryState::Clean);
  EXPECT_EQ(status(), status_before);
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
}

TEST_F(RebaseActions, ARefusingPreRebaseHookFailsWithGitsOutputAndTheChangesComeBack) {
  git_ok(repo(), {"switch", "-q", "side"});
  // Git asks this hook before it replays anything, and a non-zero exit refuses the rebase. The
  // local changes are already stashed at that point, so the failure has to bring them back.
  hook("pre-rebase", "echo no rebase today >&2; exit 1");
  make_local_changes();
  const std::string status_before = status();
  const std::string staged_before = staged();
  auto refused = rebase_onto("main");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("Git failed: ")) << refused.error().text();
  EXPECT_NE(refused.error().text().find("no rebase today"), std::string::npos);
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(staged(), staged_before);
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
  // Unlike a stop at a conflict, a refused rebase is over at once, so no recovery file may stay
  // behind.
  EXPECT_FALSE(std::filesystem::exists(recovery_file()));
  EXPECT_EQ(undo_entries(), 0u);
}

TEST_F(RebaseActions, AFailedRestoreIsReportedAfterTheRebaseAndWithItsFailure) {
  // Puts a program in the place of git that can be told which run of a subcommand has to fail.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git_ok(repo(), {"switch", "-q", "side"});
  make_local_changes();
  // The push is the first "stash" run, the apply the second.
  git.fail("stash", 2);
  auto finished = rebase_onto("main");
  ASSERT_FALSE(finished);
  EXPECT_TRUE(finished.error().text().starts_with(
      "Git failed: Rebase finished or paused, but local changes could not be restored: Git "
      "failed: could not restore local changes with their staged state; auto-stash "))
      << finished.error().text();
  // The result is an error, but the rebase itself stands: side is on top of main. It also gets no
  // undo entry, so the error text is what tells the user where the changes went.
  EXPECT_EQ(id("side~3"), id("main"));
  EXPECT_EQ(undo_entries(), 0u);

  rebuild();
  // Drops the first fault before the second case is arranged. There the push succeeds again and
  // the apply fails, this time after a rebase that the hook refused.
  git.clear_faults();
  git_ok(repo(), {"switch", "-q", "side"});
  make_local_changes();
  hook("pre-rebase", "echo no rebase today >&2; exit 1");
  git.fail("stash", 2);
  auto both = rebase_onto("main");
  ASSERT_FALSE(both);
  const std::string text = both.error().text();
  // One text carries both failures, the rebase first and the restore after a semicolon. The prefix
  // is doubled because the joined message gets its own in front of one that already has it.
  EXPECT_TRUE(text.starts_with("Git failed: Git failed: ")) << text;
  EXPECT_NE(text.find("no rebase today"), std::string::npos) << text;
  EXPECT_NE(text.find("; Git failed: could not restore local changes"), std::string::npos) << text;
}

// What each rebase replays, with the configuration of the row: the same commits, and no ref
// moves but the rebased branch.
TEST_F(RebaseActions, ConfigurationChangesNoResult) {
  // The rebased ref is the only one allowed to move and is left out of the comparison. The range
  // names the commits that are compared between the rows.
  struct Rebase {
    std::string name;
    std::function<Result<HistoryActionResult>(RebaseActions&)> run;
    std::string rebased_ref;
    std::string replayed_range;
  };
  const std::vector<Rebase> rebases = {
      {"onto a target",
       [](RebaseActions& t) {
         git_ok(t.repo(), {"switch", "-q", "side"});
         return t.rebase_onto("main");
       },
       "refs/heads/side", "main..side"},
      {"another branch", [](RebaseActions& t) { return t.rebase_branch("side", "main"); },
       "refs/heads/side", "main..side"},
      {"a selection",
       [](RebaseActions& t) {
         git_ok(t.repo(), {"switch", "-q", "side"});
         // Newest first, these are the fixup commit, side three, side two and side one, thus all
         // that side has beyond main. The selection replays the same commits as the other two
         // kinds.
         return t.rebase_selection({"side", "side~1", "side~2", "side~3"}, "main");
       },
       "refs/heads/side", "main..side"},
  };
  struct Setting {
    std::string key;
    std::string value;
  };
  // The row without a key must stay first, because its commits become the expected value for the
  // rows after it. The key hook is no Git setting: it installs a pre-rebase hook that lets the
  // rebase pass.
  const std::vector<Setting> settings = {
      {"", ""},
      {"rebase.updateRefs", "true"},
      {"rebase.autoSquash", "true"},
      {"rebase.autoStash", "true"},
      {"rebase.abbreviateCommands", "true"},
      {"core.commentChar", ";"},
      {"rebase.backend", "apply"},
      {"hook", "pre-rebase"},
  };
  for (const Rebase& rebase : rebases) {
    // Started anew for each kind of rebase, so a kind is compared only with its own run without
    // settings.
    std::string expected;
    for (const Setting& setting : settings) {
      SCOPED_TRACE(rebase.name + " / " + setting.key);
      arrange_row();
      if (setting.key == "hook") {
        hook(setting.value, "exit 0");
      } else if (!setting.key.empty()) {
        git_ok(repo(), {"config", setting.key, setting.value});
      }
      // Lists the refs apart from the rebased one. Git ends each record with a newline after the
      // NUL of the format, so from the second on an entry begins with a newline that is cut off,
      // and the rest after the last NUL becomes empty. The blank after the ref name keeps a longer
      // name with the same beginning in the list.
      auto refs = [&] {
        std::string listed;
        for (const std::string& line : testing::split_nul(
                 git_ok(repo(), {"for-each-ref", "--format=%(refname) %(objectname)%00"}))) {
          std::string entry = line.starts_with("\n") ? line.substr(1) : line;
          if (!entry.empty() && !entry.starts_with(rebase.rebased_ref + " "))
            listed += entry + "\n";
        }
        return listed;
      };
      const std::string refs_before = refs();
      auto result = rebase.run(*this);
      ASSERT_TRUE(result) << result.error().text();
      EXPECT_EQ(result->repository.repository_state, RepositoryState::Clean);
      // inner points into the replayed commits, so this comparison fails if rebase.updateRefs
      // takes effect.
      EXPECT_EQ(refs(), refs_before);
      std::string commits = replayed(rebase.replayed_range);
      if (setting.key.empty()) {
        expected = commits;
        // The expected value must itself still hold the fixup commit. Otherwise the later rows
        // would be compared with a history that was already folded.
        EXPECT_NE(expected.find("fixup! side one"), std::string::npos);
      } else {
        EXPECT_EQ(commits, expected);
      }
    }
  }
}

TEST_F(RebaseActions, AnotherBranchIsRebasedAndTheCheckoutIndexAndWorkingTreeStayAsTheyWere) {
  struct Checkout {
    std::string name;
    std::vector<std::string> switch_arguments;
  };
  // Both ways of having HEAD are tried, since putting the checkout back differs for a branch and
  // for a bare commit.
  const std::vector<Checkout> checkouts = {
      {"branch", {"switch", "-q", "main"}},
      {"detached", {"switch", "-q", "--detach", "main~1"}},
  };
  for (const Checkout& checkout : checkouts) {
    SCOPED_TRACE(checkout.name);
    rebuild();
    git_ok(repo(), checkout.switch_arguments);
    // The rule is committed so that the tree is clean, as rebasing another branch demands, while
    // an ignored file still lies in it. Git may overwrite ignored files during a checkout, so the
    // content is compared at the end.
    write_file(repo() / ".gitignore", "*.log\n");
    git_ok(repo(), {"add", ".gitignore"});
    git_ok(repo(), {"commit", "-q", "-m", "ignore logs"});
    write_file(repo() / "ignored.log", "ignored\n");
    // The raw file is compared besides the id, because a branch and a detached HEAD at the same
    // commit resolve to the same id.
    const std::string head_file = read_file(repo() / ".git" / "HEAD");
    const std::string head = id("HEAD");
    const std::string entries = git_ok(repo(), {"ls-files", "-s"});
    const std::string side = id("side");
    // The branch name is trimmed like a target, and the undo message below shows it without the
    // blanks.
    auto rebased = rebase_branch(" side ", "main");
    ASSERT_TRUE(rebased) << rebased.error().text();
    EXPECT_EQ(rebased->commit, id("side"));
    EXPECT_EQ(id("side~3"), id("main"));
    EXPECT_EQ(read_file(repo() / ".git" / "HEAD"), head_file);
    EXPECT_EQ(id("HEAD"), head);
    EXPECT_EQ(git_ok(repo(), {"ls-files", "-s"}), entries);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(read_file(repo() / "ignored.log"), "ignored\n");
    // The undo moves side alone; HEAD, which was never rebased, has to stay where it is.
    EXPECT_EQ(undo_message(), "Undid Rebase side onto main.");
    EXPECT_EQ(id("side"), side);
    EXPECT_EQ(id("HEAD"), head);
  }
}

TEST_F(RebaseActions, AnotherBranchNeedsACleanTreeUnlessItIsTheCheckedOutOne) {
  // Checked while the tree is still clean, so the refusal can only come from other already
  // containing main~2.
  EXPECT_EQ(error_of(rebase_branch("other", "main~2")),
            "Git failed: other is already based on the selected target");
  // One untracked file is enough for the refusal here, although a rebase of the checked-out branch
  // would stash it and go on.
  write_file(repo() / "untracked.txt", "untracked\n");
  std::string before = state();
  auto refused = rebase_branch("side", "main");
  EXPECT_EQ(error_of(refused),
            "Git failed: rebasing another branch requires a clean working tree; switch to that "
            "branch first");
  EXPECT_EQ(state(), before);
  // With a detached HEAD side is not checked out either, so the same refusal applies.
  git_ok(repo(), {"switch", "-q", "--detach", "main"});
  EXPECT_EQ(error_of(rebase_branch("side", "main~1")),
            "Git failed: rebasing another branch requires a clean working tree; switch to that "
            "branch first");

  // With side checked out, the same call accepts local changes and restores them, just as a rebase
  // of the current branch does.
  git_ok(repo(), {"switch", "-q", "side"});
  make_local_changes();
  const std::string status_before = status();
  auto rebased = rebase_branch("side", "main");
  ASSERT_TRUE(rebased) << rebased.error().text();
  EXPECT_EQ(status(), status_before);
  EXPECT_EQ(id("side~3"), id("main"));

  // A tag names a commit but is no branch, and this rebase needs a branch that it can move.
  git_ok(repo(), {"tag", "v1", "other"});
  auto tag = plan_rebase_branch_work(repo(), "v1", "main");
  ASSERT_FALSE(tag);
  EXPECT_TRUE(tag.error().text().starts_with("Git failed: ")) << tag.error().text();
  auto blank = plan_rebase_branch_work(repo(), "  ", "main");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text(), "Git failed: choose a branch to rebase");
}

TEST_F(RebaseActions, AStoppedRebaseOfAnotherBranchLeavesThatBranchMidRebase) {
  auto stopped = rebase_branch("clash", "main");
  ASSERT_TRUE(stopped) << stopped.error().text();
  EXPECT_EQ(stopped->repository.repository_state, RepositoryState::Rebase);
  EXPECT_EQ(undo_entries(), 0u);
  // Git's merge backend keeps the branch being rebased in head-name. It has to be clash, not the
  // branch checked out before, or finishing the rebase would move the wrong one.
  EXPECT_NE(read_file(repo() / ".git" / "rebase-merge" / "head-name").find("refs/heads/clash"),
            std::string::npos);
}

// Each refusal leaves every ref (the stash too), the index, the working tree, the git folder's
// files of a history action, the operation log and the journal as they were.
TEST_F(RebaseActions, ARefusalChangesNothing) {
  using Execute = std::function<Result<HistoryActionResult>()>;
  using Sent = std::function<std::string(std::string)>;
  using Change = std::function<void(RebaseActions&)>;
  // A row works in two steps, as prepare returns the execution instead of running it. The state is
  // recorded between them, so the outside change is not mistaken for an effect of the refused
  // call.
  struct Case {
    std::string name;
    // Plans, changes the repository as another program would, and gives the execute to run.
    std::function<Execute(RebaseActions&)> prepare;
    std::string refusal;
  };
  // Builds the prepare step for the checked-out branch. The change happens between plan and
  // execution, and the two sent functions alter the planned ids only when they are passed on. The
  // returned function holds copies of the plan and of these functions but refers to the test
  // object, so it must run while the test lives.
  auto onto = [](const Change& change, const Sent& head_sent, const Sent& target_sent) {
    return [=](RebaseActions& t) -> Execute {
      git_ok(t.repo(), {"switch", "-q", "side"});
      RebasePlan plan = *plan_rebase_work(t.repo(), "main");
      change(t);
      return [=, &t] {
        return execute_rebase_work(t.repo(), "main", head_sent(plan.head),
                                   target_sent(plan.target));
      };
    };
  };
  // The same steps without switching to side first, so it is rebased as another branch. The
  // planned head is then the tip of side and not HEAD.
  auto branch = [](const Change& change, const Sent& head_sent, const Sent& target_sent) {
    return [=](RebaseActions& t) -> Execute {
      RebasePlan plan = *plan_rebase_branch_work(t.repo(), "side", "main");
      change(t);
      return [=, &t] {
        return execute_rebase_branch_work(t.repo(), "side", "main", head_sent(plan.head),
                                          target_sent(plan.target));
      };
    };
  };
  // A selection also sends the name of the checked-out branch. It is fixed to side here, which is
  // what a switch after the plan makes outdated.
  auto selection = [](const Change& change) {
    return [=](RebaseActions& t) -> Execute {
      git_ok(t.repo(), {"switch", "-q", "side"});
      RebasePlan plan = *plan_rebase_selection_work(t.repo(), {"side"}, "main");
      change(t);
      return [=, &t] {
        return execute_rebase_selection_work(t.repo(), {"side"}, "main", plan.head, plan.target,
                                             "side");
      };
    };
  };
  auto nothing = [](RebaseActions&) {};
  auto same = [](std::string id) { return id; };
  // Git itself would accept an upper-case or shortened id for the same commit. The execution must
  // not: only the exact text of the planned id counts as a match.
  auto upper = [](std::string id) {
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
  };
  auto blank = [](const std::string& id) { return id + " "; };
  auto abbreviated = [](const std::string& id) { return id.substr(0, 12); };
  // Adds a commit with an unchanged tree and moves the branch to it without touching index or
  // working tree. Even a checked-out side therefore stays clean, and only its id is outdated.
  auto commit_on = [](const std::string& name) {
    return [=](RebaseActions& t) {
      std::string moved =
          git_ok(t.repo(), {"commit-tree", "-p", name, "-m", "outside", name + "^{tree}"});
      git_ok(t.repo(), {"update-ref", "refs/heads/" + name, moved});
    };
  };
  // Leaves the kind of file that an earlier action keeps while local changes wait to be restored.
  // Its presence must stop any new action, although no rebase is in progress and the planned ids
  // still match.
  auto pending = [](RebaseActions& t) {
    std::filesystem::create_directories(t.recovery_file().parent_path());
    write_file(t.recovery_file(), "{\"commit\":\"" + t.id("main") +
                                      "\",\"checkout\":\"refs/heads/side\",\"action\":\"rebase\"}");
  };
  // twin starts at the tip of side, so the id of HEAD still matches and only the name of the
  // checked-out branch has changed.
  auto twin = [](RebaseActions& t) { git_ok(t.repo(), {"switch", "-q", "-c", "twin"}); };
  const std::string head_changed = "Git failed: HEAD changed; review the rebase action again";
  const std::string branch_changed = "Git failed: branch changed; review the rebase action again";
  const std::string history_changed =
      "Git failed: repository history changed; review the rebase action again";
  const std::string still_pending =
      "Git failed: local changes from a previous history action still need to be restored before "
      "starting another history action";
  const std::vector<Case> cases = {
      {"commit after the plan", onto(commit_on("side"), same, same), head_changed},
      {"target moved", onto(commit_on("main"), same, same), history_changed},
      {"head in upper case", onto(nothing, upper, same), head_changed},
      {"head with a blank", onto(nothing, blank, same), head_changed},
      {"head abbreviated", onto(nothing, abbreviated, same), head_changed},
      {"target in upper case", onto(nothing, same, upper), history_changed},
      {"target with a blank", onto(nothing, same, blank), history_changed},
      {"target abbreviated", onto(nothing, same, abbreviated), history_changed},
      {"pending auto-stash", onto(pending, same, same), still_pending},
      {"branch: commit after the plan", branch(commit_on("side"), same, same), branch_changed},
      {"branch: target moved", branch(commit_on("main"), same, same), history_changed},
      {"branch: head abbreviated", branch(nothing, abbreviated, same), branch_changed},
      {"branch: target in upper case", branch(nothing, same, upper), history_changed},
      {"branch: pending auto-stash", branch(pending, same, same), still_pending},
      {"selection: another branch at the same commit", selection(twin),
       "Git failed: checked-out branch changed; review the selected rebase again"},
      {"selection: target moved", selection(commit_on("main")),
       "Git failed: repository history changed; review the selected rebase again"},
      {"selection: pending auto-stash", selection(pending), still_pending},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    // The user's stash is one of the refs that must stay.
    write_file(repo() / "a.txt", "stashed by the user\n");
    // This also takes the change out of the working tree; otherwise the rows for another branch
    // would already be refused for a tree that is not clean.
    git_ok(repo(), {"stash", "push", "-q"});
    Execute execute = c.prepare(*this);
    const std::string before = state();
    auto result = execute();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.refusal);
    EXPECT_EQ(state(), before);
  }
}

// A name that git could take as an option is refused before any git runs.
TEST_F(RebaseActions, ANameBeginningWithADashIsRefusedBeforeGitRuns) {
  // If Git took this name as an option, the rebase would run the touch command and leave the file
  // that is looked for at the end.
  const std::string dash = "--exec=touch " + (work_ / "ran").string();
  const std::string head = id("HEAD");
  // Every way in that takes a name is tried, as plan and as execution. The selection rows put the
  // name behind a valid one, or a blank before its dash: the whole list has to be checked before
  // Git resolves any of it, and the check has to see the trimmed name.
  const std::vector<std::pair<std::string, std::function<std::string()>>> calls = {
      {"plan target", [&] { return plan_rebase_work(repo(), dash).error().text(); }},
      {"execute target",
       [&] { return execute_rebase_work(repo(), dash, head, head).error().text(); }},
      {"plan branch", [&] { return plan_rebase_branch_work(repo(), dash, "main").error().text(); }},
      {"plan branch target",
       [&] { return plan_rebase_branch_work(repo(), "side", dash).error().text(); }},
      {"execute branch",
       [&] { return execute_rebase_branch_work(repo(), dash, "main", head, head).error().text(); }},
      {"selection commit",
       [&] {
         return plan_rebase_selection_work(repo(), {"HEAD", dash}, "side").error().text();
       }},
      {"selection target",
       [&] { return plan_rebase_selection_work(repo(), {"HEAD"}, " " + dash).error().text(); }},
      {"execute selection",
       [&] {
         return execute_rebase_selection_work(repo(), {dash}, "side", head, head, "main")
             .error()
             .text();
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    // The number of started Git processes must not change during the call. The message alone would
    // not prove that the name was refused before Git ran.
    std::uint64_t runs = git_runs_started();
    EXPECT_EQ(call(), "Git failed: revision must not begin with \"-\": " + dash);
    EXPECT_EQ(git_runs_started(), runs);
  }
  EXPECT_FALSE(std::filesystem::exists(work_ / "ran"));
}

}  // namespace
}  // namespace vellumark
