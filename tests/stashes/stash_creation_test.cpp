/*
 * Runs the three stash-creating calls against a real repository and compares the returned entry,
 * the files, the index and the undo count with what is expected. The refusal table proves that a
 * rejected call leaves the repository's fingerprint alone. The other tests cover which changes
 * each call takes, the message it records, the order of the unstaged paths, and two failures
 * staged through a substitute Git named in VELLUMARK_GIT.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stash_fixture.h"
#include "stashes/stash_creation.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::error_text;
using testing::git_ok;
using testing::read_file;
using testing::write_file;

class StashCreation : public testing::StashTest {};

TEST_F(StashCreation, RefusalsComeBeforeAnyChange) {
  struct Row {
    std::string name;
    // A plain function pointer is enough because the prepare lambdas capture nothing; one with a
    // capture would no longer convert to it.
    void (*prepare)(StashCreation&);
    Result<std::vector<StashEntry>> (*create)(const std::filesystem::path&, const std::string&);
    std::string message;
    std::string answer;
  };
  auto clean = [](StashCreation&) {};
  auto staged_only = [](StashCreation& t) {
    write_file(t.repo() / "a.txt", "staged\n");
    git_ok(t.repo(), {"add", "a.txt"});
  };
  auto unstaged_only = [](StashCreation& t) { write_file(t.repo() / "a.txt", "unstaged\n"); };
  // The pattern goes into .git/info/exclude because a new .gitignore would itself be an untracked
  // file and give the unstaged stash something to take.
  auto ignored_only = [](StashCreation& t) {
    write_file(t.repo() / ".git" / "info" / "exclude", "*.log\n");
    write_file(t.repo() / "out.log", "ignored\n");
  };
  // The first row breaks two rules at once, a blank message and a clean tree, so its answer fixes
  // that the message is checked first. The staged and unstaged calls accept an empty message,
  // which is why their rows with "" are answered about the missing changes.
  const std::vector<Row> rows = {
      {"blank message, clean tree", clean, create_stash_work, " \t\n",
       "Git failed: stash message cannot be empty"},
      {"clean tree", clean, create_stash_work, "m",
       "Git failed: working tree has no changes to stash"},
      {"nothing staged", unstaged_only, create_staged_stash_work, "",
       "Git failed: there are no staged changes to stash"},
      {"only staged", staged_only, create_unstaged_stash_work, "",
       "Git failed: there are no unstaged changes to stash"},
      {"only ignored", ignored_only, create_unstaged_stash_work, "",
       "Git failed: there are no unstaged changes to stash"},
      // A message the stash list would show backwards or not at all.
      {"a right-to-left override", unstaged_only, create_stash_work, "wip\u202Etxt.exe",
       "Git failed: the stash message holds the invisible character U+202E; remove it"},
      {"a zero-width space", staged_only, create_staged_stash_work, "w\u200Bip",
       "Git failed: the stash message holds the invisible character U+200B; remove it"},
      {"a byte order mark", unstaged_only, create_unstaged_stash_work, "\uFEFFwip",
       "Git failed: the stash message holds the invisible character U+FEFF; remove it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows share one fixture, so a file staged by an earlier row must not be there for the next
    // one.
    rebuild();
    row.prepare(*this);
    // Taken after prepare, so the row's own edits belong to the starting state and a difference
    // can only come from the call under test.
    const std::string before = fingerprint();
    EXPECT_EQ(error_text(row.create(repo(), row.message)), row.answer);
    EXPECT_EQ(fingerprint(), before);
  }
}

TEST_F(StashCreation, MessagesAndWhatEachKindTakes) {
  // An untracked file that is gone after the call shows that the full stash takes untracked files
  // as well. The padded message also shows that outer spaces are trimmed.
  write_file(repo() / "new.txt", "untracked\n");
  auto everything = create_stash_work(repo(), "  all of it ");
  ASSERT_TRUE(everything) << error_text(everything);
  EXPECT_EQ(everything->front().message, "On main: all of it");
  EXPECT_FALSE(std::filesystem::exists(repo() / "new.txt"));

  write_file(repo() / "a.txt", "staged\n");
  git_ok(repo(), {"add", "a.txt"});
  write_file(repo() / "b.txt", "unstaged\n");
  auto staged = create_staged_stash_work(repo(), "");
  ASSERT_TRUE(staged) << error_text(staged);
  // An empty message is replaced by "Stash on" and the branch name, behind the usual "On main: "
  // prefix.
  EXPECT_EQ(staged->front().message, "On main: Stash on main");
  EXPECT_EQ(read_file(repo() / "b.txt"), "unstaged\n");
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "");

  // b.txt still holds "unstaged\n" from the step above, so the repository now has a staged and an
  // unstaged change side by side. The next call must take b.txt and leave a.txt in the index.
  write_file(repo() / "a.txt", "staged again\n");
  git_ok(repo(), {"add", "a.txt"});
  auto unstaged = create_unstaged_stash_work(repo(), " note ");
  ASSERT_TRUE(unstaged) << error_text(unstaged);
  EXPECT_EQ(unstaged->front().message, "On main: note");
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "a.txt");
  EXPECT_EQ(read_file(repo() / "a.txt"), "staged again\n");
  EXPECT_EQ(read_file(repo() / "b.txt"), "bee\n");
  // Three stashes were made so far, yet the journal holds one entry.
  EXPECT_EQ(undo_entries(), 1u) << "only the unstaged stash can be undone";

  git_ok(repo(), {"switch", "-q", "--detach"});
  write_file(repo() / "a.txt", "detached\n");
  git_ok(repo(), {"add", "a.txt"});
  auto detached = create_staged_stash_work(repo(), "");
  // On a detached HEAD there is no branch name for the prefix, so the text is cut two characters
  // past the first colon, after ": ", and only the default message is compared.
  ASSERT_TRUE(detached) << error_text(detached);
  EXPECT_EQ(detached->front().message.substr(detached->front().message.find(':') + 2),
            "Stash on detached HEAD");
}

TEST_F(StashCreation, TrackedChangesComeBeforeUntrackedFiles) {
  // Sorting all four names together would put 0-untracked.txt second. Its place at the end shows
  // two groups, tracked changes and then untracked files.
  write_file(repo() / "0-new.txt", "new\n");
  write_file(repo() / "b.txt", "bee changed\n");
  write_file(repo() / "a.txt", "changed\n");
  git_ok(repo(), {"add", "-N", "0-new.txt"});  // intent to add: a change git diff shows
  write_file(repo() / "0-untracked.txt", "u\n");
  auto paths = list_unstaged_paths(repo());
  ASSERT_TRUE(paths) << error_text(paths);
  EXPECT_EQ(*paths, (std::vector<std::string>{"0-new.txt", "a.txt", "b.txt", "0-untracked.txt"}));
}

// A push that exits 0 and makes nothing, older stashes present: the list is not empty, but the
// newest stash is not this push's.
TEST_F(StashCreation, APushThatMakesNothingRecordsNothing) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "with an older stash" : "without stashes");
    rebuild();
    if (older) stash_change("older", "older\n");
    write_file(repo() / "a.txt", "unstaged\n");
    // The journal belongs to the process, so the count is compared with its value just before the
    // call and not with zero.
    const std::size_t entries = undo_entries();
    testing::FaultGit git(work_ / (older ? "fault-older" : "fault-none"));
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    git.pretend("stash", 1);
    EXPECT_EQ(error_text(create_unstaged_stash_work(repo(), "")),
              "Git failed: Git did not create a stash");
    EXPECT_EQ(undo_entries(), entries);
    EXPECT_EQ(read_file(repo() / "a.txt"), "unstaged\n");
  }
}

// git's stash says nothing when another git holds the index lock: the refusal names the file
// instead of a bare "Git failed: ", and the change and the stash list stay as they were.
TEST_F(StashCreation, AHeldIndexLockIsNamedAndNothingIsStashed) {
  write_file(repo() / "a.txt", "changed\n");
  testing::FaultGit git(work_ / "fault-lock");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.hold_index_lock("stash", 1, 30);
  // The path is resolved through canonical because the message names the lock by its real path,
  // which differs from repo() when a folder above it is a link.
  const std::string lock = (std::filesystem::canonical(repo()) / ".git" / "index.lock").string();
  auto refused = create_stash_work(repo(), "work");
  EXPECT_EQ(error_text(refused), "Git failed: another Git program is changing this repository (" +
                                     lock + " exists); try again when it has finished");
  // Stops the test before error() is read from a call that succeeded.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().git_failure(), GitFailure::LockHeld);
  std::filesystem::remove(lock);
  EXPECT_EQ(read_file(repo() / "a.txt"), "changed\n");
  EXPECT_EQ(git_ok(repo(), {"stash", "list"}), "");
}

}  // namespace
}  // namespace vellumark
