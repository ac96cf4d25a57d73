#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/operation_log.h"
#include "working_tree/worktrees/worktree_removal.h"
#include "worktree_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::git_ok;
using testing::write_file;

class WorktreeRemovalTest : public testing::WorktreeTest {
 protected:
  // A linked worktree whose folder was deleted outside: git lists it as prunable.
  fs::path add_stale(const std::string& name) {
    const fs::path folder = work_ / name;
    git_ok(repo(), {"worktree", "add", "-q", "--detach", folder.string()});
    fs::remove_all(folder);
    // canonical fails on a path that does not exist, so the parent is resolved and the name
    // appended. The result is the spelling git lists.
    return fs::canonical(work_.path()) / name;
  }
  std::vector<std::string> logged() {
    // Flushed first, so that entries still waiting to be written are part of what is read.
    flush_git_operation_log();
    std::vector<std::string> commands;
    for (const GitOperationLogEntry& entry : read_git_operation_log(repo())) {
      commands.push_back(entry.command);
    }
    return commands;
  }
};

TEST_F(WorktreeRemovalTest, ThePlanListsTheIgnoredFilesAndTheOtherStaleReferences) {
  write_file(linked() / "debug.log", "x\n");
  fs::create_directories(linked() / "build" / "deep");
  write_file(linked() / "build" / "deep" / "out.o", "x\n");
  for (int i = 0; i < 25; ++i) write_file(linked() / ("n" + std::to_string(i) + ".log"), "x\n");
  const fs::path stale = add_stale("stale");
  const std::string linked_path = fs::canonical(linked()).string();

  auto plan = plan_worktree_removal_work(repo(), linked_path);
  ASSERT_TRUE(plan) << plan.error().text();
  EXPECT_EQ(plan->worktree.path, linked_path);
  EXPECT_FALSE(plan->current);
  // Files directly in the folder count one by one, but an ignored folder counts once, whatever it
  // holds: 25 numbered logs, debug.log and "build/" make 27. The list of names is capped at
  // kPlannedIgnoredFiles; the count is not.
  EXPECT_EQ(plan->ignored_file_count, 27u);
  ASSERT_EQ(plan->ignored_files.size(), kPlannedIgnoredFiles);
  EXPECT_EQ(plan->ignored_files[0], "build/");
  EXPECT_EQ(plan->other_prunable_worktrees, std::vector<std::string>{stale.string()});

  // A trailing slash still finds the entry. The worktree being planned is left out of the other
  // prunable ones, so that list is empty here.
  auto stale_plan = plan_worktree_removal_work(repo(), stale.string() + "/");
  ASSERT_TRUE(stale_plan) << stale_plan.error().text();
  EXPECT_TRUE(stale_plan->worktree.stale);
  EXPECT_EQ(stale_plan->ignored_file_count, 0u);
  EXPECT_TRUE(stale_plan->other_prunable_worktrees.empty());

  auto current = plan_worktree_removal_work(linked(), linked().string());
  ASSERT_TRUE(current) << current.error().text();
  EXPECT_TRUE(current->current);
  EXPECT_EQ(error_text(plan_worktree_removal_work(repo(), (work_ / "other").string())),
            "Git failed: worktree reference no longer exists: " + (work_ / "other").string());
}

TEST_F(WorktreeRemovalTest, RemovalPassesGitsRefusalsThroughAndNeverForces) {
  const std::string linked_path = fs::canonical(linked()).string();
  struct Row {
    std::string name;
    std::function<void()> change;
    std::string path;
    std::string error_start;
  };
  // The rows run in order on the same linked worktree, and each change first undoes the one
  // before. "untracked" restores a.txt so that only new.txt can cause the refusal, and "locked"
  // deletes new.txt so that only the lock can. The "--force" path is turned away without git's
  // "fatal:" text, since git would read it as an option.
  const std::vector<Row> rows = {
      {"modified", [&] { write_file(linked() / "a.txt", "changed\n"); }, linked_path,
       "Git failed: fatal: '" + linked_path + "' contains modified or untracked files"},
      {"untracked",
       [&] {
         git_ok(linked(), {"checkout", "--", "a.txt"});
         write_file(linked() / "new.txt", "x\n");
       },
       linked_path,
       "Git failed: fatal: '" + linked_path + "' contains modified or untracked files"},
      {"locked",
       [&] {
         fs::remove(linked() / "new.txt");
         git_ok(repo(), {"worktree", "lock", linked_path});
       },
       linked_path, "Git failed: fatal: cannot remove a locked working tree"},
      {"main", [] {}, fs::canonical(repo()).string(),
       "Git failed: fatal: '" + fs::canonical(repo()).string() + "' is a main working tree"},
      {"no worktree", [] {}, (work_ / "nothing").string(),
       "Git failed: fatal: '" + (work_ / "nothing").string() + "' is not a working tree"},
      {"option", [] {}, "--force", "Git failed: worktree path `--force` must not begin with \"-\""},
  };
  for (const Row& row : rows) {
    row.change();
    std::string answer = error_text(remove_linked_worktree_at(repo(), row.path));
    EXPECT_TRUE(answer.starts_with(row.error_start)) << row.name << ": " << answer;
    EXPECT_TRUE(fs::exists(linked() / "a.txt")) << row.name;
  }
  git_ok(repo(), {"worktree", "unlock", linked_path});
  // Ignored files do not make git refuse: this one is deleted along with the folder, without
  // force.
  write_file(linked() / "ignored.log", "x\n");
  ASSERT_TRUE(remove_linked_worktree_at(repo(), linked_path));
  EXPECT_FALSE(fs::exists(linked()));
  // Covers the refused attempts as well as the one that succeeded.
  for (const std::string& command : logged()) {
    EXPECT_EQ(command.find("--force"), std::string::npos) << command;
  }
  EXPECT_NE(logged().back().find("worktree remove"), std::string::npos);
}

TEST_F(WorktreeRemovalTest, PruningDropsOnlyStaleReferencesAndChecksGitDidIt) {
  const fs::path stale = add_stale("stale");
  add_stale("other");
  const std::string linked_path = fs::canonical(linked()).string();
  struct Row {
    std::string name;
    fs::path from;
    std::string path;
    std::string error;
  };
  // The path must match a listed worktree, letter case included, must not be the one the call is
  // made from, and must be marked prunable by git.
  const std::vector<Row> rows = {
      {"not listed", repo(), (work_ / "nothing").string(),
       "Git failed: worktree reference no longer exists: " + (work_ / "nothing").string()},
      {"other letter case", repo(), fs::canonical(work_.path()).string() + "/STALE",
       "Git failed: worktree reference no longer exists: " + fs::canonical(work_.path()).string() +
           "/STALE"},
      {"current", linked(), linked().string(),
       "Git failed: cannot prune the current worktree reference"},
      {"not stale", repo(), linked_path,
       "Git failed: Git does not mark this worktree as stale: " + linked_path},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(error_text(prune_worktree_reference(row.from, row.path)), row.error) << row.name;
  }
  // The worktrees set up through git_ok leave no entries in this log, so it stays empty until a
  // prune runs.
  EXPECT_TRUE(logged().empty()) << "refused before git pruned";

  // Backslashes, a repeated separator and a "." are the same path.
  std::string spelled = stale.string();
  // Only the last separator is replaced: "/w/stale" becomes "/w\.//stale".
  spelled.replace(spelled.rfind('/'), 1, "\\.//");
  ASSERT_TRUE(prune_worktree_reference(repo(), spelled)) << spelled;
  const std::vector<std::string> left = listed();
  // git's prune takes no path and drops every reference it finds stale, which leaves the main and
  // the linked worktree.
  EXPECT_EQ(left.size(), 2u) << "the other stale reference went in the same prune";
  EXPECT_NE(logged().back().find("worktree prune --expire now"), std::string::npos);
}

TEST_F(WorktreeRemovalTest, AFolderThatCameBackOrAReferenceGitKeptIsReported) {
  const fs::path stale = work_ / "stale";
  // On a branch rather than detached, so that the entry has a source branch to look up in the
  // config.
  git_ok(repo(), {"worktree", "add", "-q", "-b", "gone", stale.string()});
  fs::remove_all(stale);
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());

  // Git says it pruned, yet the reference is still listed.
  git.pretend("worktree", 2);
  // The first worktree run is the listing and the second the prune, which is only pretended. The
  // reference therefore survives for the second half of the test.
  EXPECT_EQ(error_text(prune_worktree_reference(repo(), stale.string())),
            "Git failed: Git did not remove the stale worktree reference: " + stale.string());

  // The stale entry's source-branch read comes after its existence check and before the
  // prune: the folder comes back just then.
  int reads_before_prune = 0;
  int worktree_runs = 0;
  // Counts the config runs ahead of the second worktree run, which is the prune. With the runs
  // worktree, config, config, worktree the result is 2, and the folder is made just before that
  // second config run.
  for (const std::string& verb : git.runs()) {
    if (verb == "worktree" && ++worktree_runs == 2) break;
    if (verb == "config") ++reads_before_prune;
  }
  git.clear_faults();
  git.before("config", reads_before_prune, "mkdir '" + stale.string() + "'");
  EXPECT_EQ(error_text(prune_worktree_reference(repo(), stale.string())),
            "Git failed: worktree still exists on disk: " + stale.string());
  const std::vector<std::string> ran = git.runs();
  // The one worktree run is the listing; the runs of the first attempt are no longer counted after
  // clear_faults.
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "worktree"), 1) << "git never pruned";
}

}  // namespace
}  // namespace vellumark
