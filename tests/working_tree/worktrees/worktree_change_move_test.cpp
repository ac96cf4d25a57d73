#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "working_tree/worktrees/worktree_change_move.h"
#include "worktree_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::error_text;
using testing::git_ok;
using testing::read_file;
using testing::write_file;

// Starts each test with a source that has nothing to move: two older stashes on the list and one
// ignored file. Tests add their changes with make_changes and compare the stash list with older_.
class WorktreeChangeMove : public testing::WorktreeTest {
 protected:
  void SetUp() override {
    WorktreeTest::SetUp();
    if (HasFatalFailure()) return;
    // Two older stashes the move must leave alone.
    for (const char* note : {"older one", "older two"}) {
      // The push puts b.txt back to its committed content, so the second round starts clean and
      // the source has no changes after the loop.
      write_file(repo() / "b.txt", std::string(note) + "\n");
      git_ok(repo(), {"stash", "push", "-q", "-m", note});
    }
    older_ = stashes();
    write_file(repo() / "kept.log", "ignored, never moved\n");
  }
  void make_changes() {
    // Leaves a.txt with a staged line and a further unstaged one, so the index and the file
    // differ. The carriage return in b.txt shows whether bytes survive the move.
    write_file(repo() / "a.txt", "one\nstaged\n");
    git_ok(repo(), {"add", "a.txt"});
    write_file(repo() / "a.txt", "one\nstaged\nand unstaged\n");
    write_file(repo() / "b.txt", "bee\r\nunstaged\n");
    write_file(repo() / "new.txt", "untracked\n");
  }
  // Both worktrees back to their commits, the stash list back to the two older stashes.
  void reset_both() {
    for (const fs::path& folder : {repo(), linked()}) {
      // The reset covers tracked files and the index; the clean removes untracked ones but,
      // without -x, spares the ignored kept.log. Dropping takes the newest stash first, so the
      // older two are what remains.
      git_ok(folder, {"reset", "-q", "--hard"});
      git_ok(folder, {"clean", "-q", "-fd"});
    }
    while (stashes().size() > older_.size()) git_ok(repo(), {"stash", "drop", "-q"});
  }
  std::vector<std::string> stashes() const {
    std::string out = git_ok(repo(), {"stash", "list", "--format=%H"});
    std::vector<std::string> ids;
    for (std::size_t start = 0; start < out.size();) {
      std::size_t end = out.find('\n', start);
      // On the last line end is npos, and substr cuts the huge count down to the rest. For
      // "aa\nbb" the ids are "aa" from 0 and "bb" from 3; empty output gives no ids.
      ids.push_back(out.substr(start, end - start));
      start = end == std::string::npos ? out.size() : end + 1;
    }
    return ids;
  }
  // Every file's bytes with the staged and the unstaged changes as git sees them.
  std::string state_of(const fs::path& folder) const {
    // The two diffs are printed apart because the same file bytes can be split differently between
    // index and worktree, which a comparison of contents alone would miss.
    std::string print =
        "status\n" + git_ok(folder, {"status", "--porcelain", "--untracked-files=all"});
    print += "\nstaged\n" + git_ok(folder, {"diff", "--cached", "--no-ext-diff"});
    print += "\nunstaged\n" + git_ok(folder, {"diff", "--no-ext-diff"});
    for (const char* file : {"a.txt", "b.txt", "new.txt", "kept.log"}) {
      print += std::string("\n") + file + "=" +
               (fs::exists(folder / file) ? read_file(folder / file) : std::string("(none)"));
    }
    return print;
  }
  Result<void> move() { return move_worktree_changes_work(repo().string(), linked().string()); }
  // The move names the destination by its resolved path in its messages, so the expected texts
  // need the canonical form.
  std::string destination() const { return fs::canonical(linked()).string(); }

  // Ids of the stashes made in SetUp, newest first as git lists them; a recovery stash would stand
  // in front of them.
  std::vector<std::string> older_;
};

TEST_F(WorktreeChangeMove, EveryChangeArrivesUnstagedAndTheOlderStashesStay) {
  make_changes();
  ASSERT_TRUE(move()) << error_text(move());
  EXPECT_EQ(git_ok(repo(), {"status", "--porcelain", "--untracked-files=all"}), "");
  EXPECT_EQ(read_file(repo() / "kept.log"), "ignored, never moved\n");
  // The staged line of a.txt arrives as an ordinary edit: nothing may be in the destination's
  // index.
  EXPECT_EQ(git_ok(linked(), {"diff", "--cached", "--name-only"}), "");
  EXPECT_EQ(git_ok(linked(), {"status", "--porcelain", "--untracked-files=all"}),
            " M a.txt\n M b.txt\n?? new.txt");
  EXPECT_EQ(read_file(linked() / "a.txt"), "one\nstaged\nand unstaged\n");
  EXPECT_EQ(read_file(linked() / "b.txt"), "bee\r\nunstaged\n");
  EXPECT_EQ(read_file(linked() / "new.txt"), "untracked\n");
  EXPECT_FALSE(fs::exists(linked() / "kept.log"));
  EXPECT_EQ(stashes(), older_);
}

TEST_F(WorktreeChangeMove, RefusalsComeBeforeAnythingChanges) {
  const std::string choose = "Git failed: Choose another worktree belonging to this repository.";
  const fs::path other = work_ / "other";
  git_ok(work_.path(), {"init", "-q", other.string()});
  git_ok(other, {"commit", "-q", "--allow-empty", "-m", "other"});
  const std::string head = id(repo(), "HEAD");
  // Git reads from this file where the linked worktree lies. A later row points it elsewhere, and
  // the saved text puts it back.
  const fs::path gitdir = repo() / ".git" / "worktrees" / "linked" / "gitdir";
  const std::string linked_gitdir = read_file(gitdir);
  struct Row {
    std::string name;
    std::function<void()> change;
    std::string source;
    std::string destination;
    std::string error;
  };
  // The rows build on each other: a change stays in place for the rows after it, so from the
  // second row on the source does have something to move. That row also spells the source with a
  // trailing slash, which must still be seen as the same worktree.
  const std::vector<Row> rows = {
      {"only ignored files", [] {}, repo().string(), linked().string(),
       "Git failed: There are no uncommitted changes to move."},
      {"changes", [&] { make_changes(); }, repo().string(), repo().string() + "/", choose},
      {"another repository", [] {}, repo().string(), other.string(), choose},
      {"a bare side", [] {}, repo().string(), origin().string(), choose},
      {"a merge in progress", [&] { write_file(repo() / ".git" / "MERGE_HEAD", head + "\n"); },
       repo().string(), linked().string(),
       "Git failed: Finish the current Git operation in both worktrees before moving changes."},
      {"an untracked file in the destination",
       [&] {
         // Without this the merge refusal of the row before would come first and hide the one
         // tested here.
         fs::remove(repo() / ".git" / "MERGE_HEAD");
         write_file(linked() / "theirs.txt", "x\n");
       },
       repo().string(), linked().string(),
       "Git failed: The destination worktree has uncommitted changes. Commit or stash them "
       "before moving changes."},
      {"a destination git lists elsewhere, as prunable",
       [&] {
         fs::remove(linked() / "theirs.txt");
         write_file(gitdir, (work_ / "elsewhere" / ".git").string() + "\n");
       },
       repo().string(), linked().string(),
       "Git failed: The destination is not an available worktree of this repository."},
      {"a destination that is gone", [&] { write_file(gitdir, linked_gitdir); }, repo().string(),
       (work_ / "gone").string(), "repository path does not exist: " + (work_ / "gone").string()},
  };
  for (const Row& row : rows) {
    row.change();
    // Taken after the row's own change, so a difference can only come from the refused move.
    const std::string before = state_of(repo()) + state_of(linked());
    EXPECT_EQ(error_text(move_worktree_changes_work(row.source, row.destination)), row.error)
        << row.name;
    EXPECT_EQ(state_of(repo()) + state_of(linked()), before) << row.name;
    EXPECT_EQ(stashes(), older_) << row.name;
  }

  // Warnings on standard error count as output of a status check.
  {
    testing::FaultGit git(work_ / "fault-git");
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    // The destination is clean by now, as theirs.txt was removed above, so the refusal comes from
    // the noise alone.
    git.add_stderr_noise();
    EXPECT_EQ(error_text(move()),
              "Git failed: The destination worktree has uncommitted changes. Commit or stash "
              "them before moving changes.");
  }

  // A submodule with changes of its own.
  const fs::path module = work_ / "module";
  git_ok(work_.path(), {"init", "-q", module.string()});
  git_ok(module, {"commit", "-q", "--allow-empty", "-m", "module"});
  // Git refuses by default to clone a submodule over the file protocol, hence the setting for this
  // one command.
  git_ok(repo(),
         {"-c", "protocol.file.allow=always", "submodule", "add", "-q", module.string(), "sub"});
  // Commits the whole index, so the staged line of a.txt goes in as well. The unstaged edits and
  // new.txt stay, and the move is refused for the submodule, not for want of changes.
  git_ok(repo(), {"commit", "-q", "-m", "add sub"});
  write_file(repo() / "sub" / "dirty.txt", "x\n");
  const std::string before = state_of(repo());
  EXPECT_EQ(error_text(move()),
            "Git failed: Commit or stash changes inside submodules before moving changes.");
  EXPECT_EQ(state_of(repo()), before);
  EXPECT_EQ(stashes(), older_);
}

TEST_F(WorktreeChangeMove, AFailedTransferRestoresTheSourceAndKeepsTheRecoveryStash) {
  struct Row {
    std::string name;
    std::function<void(testing::FaultGit&)> faults;
    std::string reason;
    std::string restoration;
  };
  // Stash runs are counted from the start of the move: the first is the push, the second the apply
  // in the destination, the third the apply that restores the source. Failing 2 alone leaves a
  // restored source; failing 2 and 3 leaves the changes in the stash only.
  const std::string restored = "Source changes were restored.";
  const std::vector<Row> rows = {
      {"the destination's apply fails", [](testing::FaultGit& git) { git.fail("stash", 2); },
       "Git failed: fatal: injected failure of stash", restored},
      {"the restore fails too",
       [](testing::FaultGit& git) {
         git.fail("stash", 2);
         git.fail("stash", 3);
       },
       "Git failed: fatal: injected failure of stash",
       "Source restoration also failed; recover from the retained stash."},
      {"the destination changed after the stash",
       [&](testing::FaultGit& git) {
         // The fourth status: the destination's, just before the apply.
         git.before("status", 4, "echo late > '" + (linked() / "late.txt").string() + "'");
       },
       "Git failed: A worktree changed while preparing the move.", restored},
  };
  for (const Row& row : rows) {
    // Each row leaves a recovery stash, and one leaves late.txt in the destination, which would
    // make the next move refuse at once.
    reset_both();
    make_changes();
    const std::string before = state_of(repo());
    std::string answer;
    {
      testing::FaultGit git(work_ / "fault-git");
      testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
      row.faults(git);
      answer = error_text(move());
    }
    const std::vector<std::string> now = stashes();
    // Must be fatal, as front() and begin() + 1 below need at least one entry.
    ASSERT_EQ(now.size(), older_.size() + 1) << row.name;
    EXPECT_EQ(std::vector<std::string>(now.begin() + 1, now.end()), older_) << row.name;
    const std::string& recovery = now.front();
    EXPECT_EQ(answer, "Git failed: Move to " + destination() + " did not complete: " + row.reason +
                          ". " + row.restoration + " Recovery stash " + recovery +
                          " was retained. The destination may contain partially applied changes "
                          "or conflicts; inspect it before retrying.")
        << row.name;
    EXPECT_EQ(git_ok(repo(), {"log", "-1", "--format=%gs", "-g", "refs/stash"}),
              "On main: Vellumark move to worktree recovery")
        << row.name;
    // The state before includes the staged diff, so the restore has to bring back the index and
    // not just the files. When it fails, the push has already emptied the source.
    if (row.restoration == restored) {
      EXPECT_EQ(state_of(repo()), before) << row.name << ": staged state and bytes come back";
    } else {
      EXPECT_EQ(git_ok(repo(), {"status", "--porcelain"}), "") << row.name;
    }
  }
}

// The changes have arrived by the time the drop fails, yet the move still returns an error, so
// that the user learns the id of the stash left behind.
TEST_F(WorktreeChangeMove, AFailedDropStillReportsTheMoveAndKeepsTheStash) {
  make_changes();
  std::string answer;
  {
    testing::FaultGit git(work_ / "fault-git");
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    // The push, the apply, the list, then the drop.
    git.fail("stash", 4);
    answer = error_text(move());
  }
  const std::vector<std::string> now = stashes();
  ASSERT_EQ(now.size(), older_.size() + 1);
  EXPECT_EQ(answer, "Git failed: Changes were moved successfully to " + destination() +
                        " and are unstaged, but recovery stash " + now.front() +
                        " could not be removed: Git failed: fatal: injected failure of stash");
  EXPECT_EQ(git_ok(repo(), {"status", "--porcelain", "--untracked-files=all"}), "");
  EXPECT_EQ(read_file(linked() / "new.txt"), "untracked\n");
}

}  // namespace
}  // namespace vellumark
