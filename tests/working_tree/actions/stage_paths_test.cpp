/*
 * Runs the stage, stage all, unstage and untrack actions on a real repository and judges them by
 * what git and the journal say afterwards. The fixture's helpers turn a result into "ok" or its
 * error text, so success and refusal are compared as plain strings. Most tests write files, act,
 * then read the index back; some also count journal entries or look at the logged git commands.
 * Where the number of git runs or a held lock matters, a substitute git is put in place through
 * VELLUMARK_GIT for part of a test.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "support/fault_git.h"
#include "working_tree/actions/stage_paths.h"
#include "working_tree/actions/untrack_paths.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

using testing::git_in;
using testing::git_ok;
using testing::outcome;

// The helpers are public because the table's lambdas call them through a StagePaths&, which
// protected access from the derived test class would not allow.
class StagePaths : public testing::WorkingTreeActionsTest {
 public:
  std::string stage(const std::vector<std::string>& paths) {
    return outcome(stage_working_tree_paths_work(repo().string(), paths));
  }
  std::string unstage(const std::vector<std::string>& paths) {
    return outcome(unstage_working_tree_paths_work(repo().string(), paths));
  }
  // The output comes without its last newline: two staged files read as
  // "src/a.txt\nsrc/sub/b.txt", none as an empty string.
  std::string staged_names() { return git_ok(repo(), {"diff", "--cached", "--name-only"}); }
};

// Each action, undone through the journal, gives the index back byte for byte; redone, the
// index it made.
TEST_F(StagePaths, UndoAndRedoGiveTheIndexBackByteForByte) {
  // One action with its setting: prepare runs before the index is first recorded, act returns the
  // outcome text, and label is the name the journal must use in its messages.
  struct Row {
    const char* name;
    bool unborn;
    std::function<void(StagePaths&)> prepare;
    std::function<std::string(StagePaths&)> act;
    const char* label;
  };
  const std::vector<Row> rows = {
      {"stage", false,
       [](StagePaths& t) {
         t.write("a.txt", "changed\n");
         t.write("new.txt", "new\n");
         // Removing the one file below srcx leaves a deletion as that folder's only change, so the
         // row stages an edit, a new file and a deletion together.
         std::filesystem::remove(t.repo() / "srcx/c.txt");
       },
       [](StagePaths& t) {
         return t.stage({"a.txt", "new.txt", "srcx"});
       },
       "Stage files"},
      {"unstage with HEAD", false,
       [](StagePaths& t) {
         // The two entries need different treatment: a.txt goes back to HEAD's version, while
         // src/new.txt, which HEAD lacks, leaves the index.
         t.write("a.txt", "changed\n");
         t.write("src/new.txt", "new\n");
         git_ok(t.repo(), {"add", "-A"});
       },
       [](StagePaths& t) {
         return t.unstage({"a.txt", "src"});
       },
       "Unstage files"},
      {"unstage before the first commit", true,
       [](StagePaths& t) {
         // With no commit there is no HEAD to restore from, so unstaging has to drop the entries,
         // here one through its folder and one by name.
         t.write("one.txt", "one\n");
         t.write("dir/two.txt", "two\n");
         git_ok(t.repo(), {"add", "-A"});
       },
       [](StagePaths& t) {
         return t.unstage({"dir", "one.txt"});
       },
       "Unstage files"},
      {"stage all", false,
       [](StagePaths& t) {
         t.write("a.txt", "changed\n");
         t.write("src/sub/new.txt", "new\n");
         std::filesystem::remove(t.repo() / "srcx/c.txt");
         t.write("noise.log", "ignored\n");
       },
       [](StagePaths& t) {
         return outcome(stage_all_working_tree_changes_work(t.repo().string()));
       },
       "Stage all files"},
      {"untrack", false, [](StagePaths& t) { t.write("src/a.txt", "edited\n"); },
       [](StagePaths& t) {
         // The edit left src/a.txt different from its index entry, so untracking must also work
         // while the working tree holds unstaged content.
         return outcome(untrack_working_tree_paths_work(t.repo().string(), {"src"}));
       },
       "Untrack files"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both branches delete the repository and build it again, so no row sees the index of the one
    // before.
    if (row.unborn) {
      unborn();
    } else {
      rebuild();
    }
    row.prepare(*this);
    const std::string before = index_listing();
    // Rows share one repository path, and the journal is keyed by it, so the count is compared
    // with this starting value rather than with zero.
    const std::size_t entries = undo_count();
    ASSERT_EQ(row.act(*this), "ok");
    const std::string after = index_listing();
    // If the action had changed nothing, the comparisons after undo and redo would pass without
    // proving anything.
    ASSERT_NE(after, before);
    ASSERT_EQ(undo_count(), entries + 1);
    EXPECT_EQ(undo(), std::string("Undid ") + row.label + ".");
    EXPECT_EQ(index_listing(), before);
    EXPECT_EQ(redo(), std::string("Redid ") + row.label + ".");
    EXPECT_EQ(index_listing(), after);
  }
}

// Staging all reads the contents before only of entries HEAD does not hold: the history keeps
// HEAD's, and an undo after git has pruned a replaced staged version still writes it back.
TEST_F(StagePaths, StageAllKeepsTheContentsOnlyOfWhatHeadDoesNotHold) {
  testing::FaultGit git(work_ / "fault-git");
  {
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    write("a.txt", "changed\n");
    write("src/a.txt", "edited\n");
    git.clear_faults();
    ASSERT_EQ(outcome(stage_all_working_tree_changes_work(repo().string())), "ok");
    EXPECT_EQ(std::ranges::count(git.runs(), "cat-file"), 0) << "both entries were HEAD's";
  }
  rebuild();
  // Three versions of a.txt now exist: "a" in HEAD, "staged" in the index and "changed again" in
  // the working tree. Only the middle one is lost to git once stage all replaces its entry.
  write("a.txt", "staged\n");
  git_ok(repo(), {"add", "a.txt"});
  write("a.txt", "changed again\n");
  write("src/a.txt", "edited\n");
  const std::string before = index_listing();
  ASSERT_EQ(outcome(stage_all_working_tree_changes_work(repo().string())), "ok");
  // Pruning deletes the object holding "staged", which neither a commit nor the index names any
  // longer.
  git_ok(repo(), {"gc", "-q", "--prune=now"});
  EXPECT_EQ(undo(), "Undid Stage all files.");
  EXPECT_EQ(index_listing(), before);
  // The listing above compares object names only; reading the entry's contents shows that the
  // object itself is back as well.
  EXPECT_EQ(git_ok(repo(), {"show", ":a.txt"}), "staged");
}

TEST_F(StagePaths, NothingIsJournaledWhenTheIndexDidNotChange) {
  write("a.txt", "changed\n");
  git_ok(repo(), {"add", "a.txt"});
  // Staged already: git runs, the index stays, no entry.
  EXPECT_EQ(stage({"a.txt"}), "ok");
  EXPECT_EQ(undo_count(), 0u);
  // Stage all runs git whatever the status; nothing changed, nothing journaled.
  EXPECT_EQ(outcome(stage_all_working_tree_changes_work(repo().string())), "ok");
  // The last logged command proves that git did run, so the missing journal entry comes from the
  // unchanged index and not from a skipped action.
  EXPECT_EQ(logged_commands().back(), "git add .");
  EXPECT_EQ(undo_count(), 0u);

  // Every path unlisted: no git run at all.
  testing::FaultGit git(work_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  git.clear_faults();
  // srcx/c.txt is tracked but unchanged and gone.txt does not exist, so status lists neither. Such
  // paths are passed over and the action still succeeds.
  EXPECT_EQ(stage({"srcx/c.txt", "gone.txt"}), "ok");
  EXPECT_EQ(unstage({"srcx", "gone.txt"}), "ok");
  for (const std::string& verb : git.runs()) {
    EXPECT_NE(verb, "add");
    EXPECT_NE(verb, "restore");
    EXPECT_NE(verb, "rm");
  }
  EXPECT_EQ(undo_count(), 0u);
  // An empty selection is an error, unlike a selection whose paths have all dropped out of the
  // status.
  EXPECT_EQ(stage({}), "Git failed: no files were selected");
  EXPECT_EQ(unstage({}), "Git failed: no files were selected");
}

// Names that look like options, patterns, magic or odd bytes are matched literally.
TEST_F(StagePaths, PathsNeverBecomeOptionsOrPatterns) {
  const std::vector<std::string> names = {"-n",         "--all",  "*",      "a?b",
                                          "[ab]",       ":colon", "1:foo",  "with blank",
                                          "line\nfeed", " lead",  "trail ", "x*y/z.txt"};
  for (const std::string& name : names) write(name, "content\n");
  // Would match if any name were a pattern: ab, a1b, b.
  for (const char* decoy : {"ab", "a1b", "b"}) write(decoy, "decoy\n");
  ASSERT_EQ(stage(names), "ok");
  std::string listed = git_in(repo(), {"diff", "--cached", "--name-only", "-z"}).out;
  std::vector<std::string> staged;
  // Records end in a NUL because one of the names contains a newline. Each step takes the text up
  // to the NUL and moves one past it, so the loop ends exactly at the end of the output.
  for (std::size_t at = 0; at < listed.size();) {
    std::size_t end = listed.find('\0', at);
    staged.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  std::sort(staged.begin(), staged.end());
  EXPECT_EQ(staged, expected);
  for (const std::string& command : logged_commands()) {
    if (command.starts_with("git add")) {
      // The "--" ends git's options, so "-n" after it can only be a path, and the literal prefix
      // turns off wildcards.
      EXPECT_NE(command.find(" -- "), std::string::npos) << command;
      EXPECT_NE(command.find("(literal)-n"), std::string::npos) << command;
    }
  }

  ASSERT_EQ(unstage({"-n", "*", "line\nfeed"}), "ok");
  // The check needs the literal prefix too, or "*" would match every staged file. That a?b is
  // still staged shows that unstaging "*" took only the file of that name.
  EXPECT_EQ(git_in(repo(), {"diff", "--cached", "--name-only", "--", ":(literal)*"}).out, "");
  EXPECT_EQ(git_in(repo(), {"diff", "--cached", "--name-only", "--", ":(literal)a?b"}).out,
            "a?b\n");
}

// The interface sends back a name that is not UTF-8 in the shown form the status gave it.
TEST_F(StagePaths, NamesThatAreNotUtf8ReachGitAsTheirOwnBytes) {
  write("bad\xff.txt", "x\n");
  write("dir\xfe/inner.txt", "y\n");
  write("a.txt", "changed\n");
  const std::string before = index_listing();
  // Each invalid byte is shown as U+FFFD, the bytes ef bf bd, so the action must find the real
  // name behind the shown one, for a folder as well as for a file.
  ASSERT_EQ(stage({"bad\xef\xbf\xbd.txt", "dir\xef\xbf\xbd"}), "ok");
  // The explicit length keeps the embedded NULs: 8 bytes and a NUL, then 14 and a NUL, make 24.
  // The edited a.txt was not selected and must not appear.
  EXPECT_EQ(git_in(repo(), {"diff", "--cached", "--name-only", "-z"}).out,
            std::string("bad\xff.txt\0dir\xfe/inner.txt\0", 24));
  ASSERT_EQ(unstage({"dir\xef\xbf\xbd/inner.txt"}), "ok");
  EXPECT_EQ(git_in(repo(), {"diff", "--cached", "--name-only", "-z"}).out,
            std::string("bad\xff.txt\0", 9));
  EXPECT_EQ(undo(), "Undid Unstage files.");
  EXPECT_EQ(undo(), "Undid Stage files.");
  EXPECT_EQ(index_listing(), before);
}

// srcx begins with the same letters as src, so a plain prefix comparison would wrongly take
// srcx/c.txt along.
TEST_F(StagePaths, AFolderCoversWhatIsBelowItOnly) {
  write("src/a.txt", "changed\n");
  write("src/sub/b.txt", "changed\n");
  write("srcx/c.txt", "changed\n");
  ASSERT_EQ(stage({"src"}), "ok");
  EXPECT_EQ(staged_names(), "src/a.txt\nsrc/sub/b.txt");
  ASSERT_EQ(unstage({"src/sub"}), "ok");
  EXPECT_EQ(staged_names(), "src/a.txt");
}

TEST_F(StagePaths, ASelectionTooLongForOneCommandLineGoesThroughStandardInput) {
  std::vector<std::string> paths;
  for (int i = 0; i < 1'500; ++i) {
    paths.push_back("many/" + std::string(40, 'x') + std::to_string(i) + ".txt");
    write(paths.back(), "x\n");
  }
  ASSERT_EQ(stage(paths), "ok");
  // The expected size is each path plus a newline, less the final newline that git_ok drops. Paths
  // run from 50 bytes for index 0 to 53 for 1499, which gives 79,889 in all.
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only", "--", "many"}).size(), [&] {
    std::size_t bytes = 0;
    for (const std::string& path : paths) bytes += path.size() + 1;
    return bytes - 1;
  }());
  std::vector<std::string> commands = logged_commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_NE(commands.back().find("--pathspec-from-file=- --pathspec-file-nul"), std::string::npos)
      << commands.back();
  EXPECT_EQ(undo(), "Undid Stage files.");
  EXPECT_EQ(staged_names(), "");
}

TEST_F(StagePaths, ConflictMarkersRefuseStagingAndTheirRemovalResolves) {
  conflicted();
  const std::string before = fingerprint();
  EXPECT_EQ(stage({"a.txt"}), "Git failed: resolve conflict markers in a.txt before staging it");
  EXPECT_EQ(fingerprint(), before);
  // Stage all refuses whole, also with other changes to stage.
  write("src/a.txt", "other change\n");
  // Taken again because the write above changed the working tree; the refusal must leave that edit
  // in place and unstaged.
  const std::string with_change = fingerprint();
  EXPECT_EQ(outcome(stage_all_working_tree_changes_work(repo().string())),
            "Git failed: resolve conflict markers in a.txt before staging it");
  EXPECT_EQ(fingerprint(), with_change);

  write("a.txt", "resolved\n");
  ASSERT_EQ(stage({"a.txt"}), "ok");
  // Staging replaces the conflict's separate versions with one ordinary entry, so git lists
  // nothing unmerged.
  EXPECT_EQ(git_ok(repo(), {"ls-files", "-u"}), "");
  EXPECT_EQ(undo_count(), 1u);
}

// An ignored path is not passed over like an unlisted one: it reaches git, whose own refusal is
// reported.
TEST_F(StagePaths, AnIgnoredPathIsRefusedByGit) {
  write("noise.log", "x\n");
  std::string failed = stage({"noise.log"});
  EXPECT_TRUE(failed.starts_with("Git failed: The following paths are ignored")) << failed;
  EXPECT_EQ(undo_count(), 0u);
}

TEST_F(StagePaths, AHeldIndexLockIsWaitedForThenReported) {
  write("a.txt", "changed\n");
  {
    testing::FaultGit git(work_ / "fault-git");
    testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
    git.hold_index_lock("add", 1, 1.0);
    ASSERT_EQ(stage({"a.txt"}), "ok");
  }
  EXPECT_EQ(staged_names(), "a.txt");
  std::vector<std::string> adds;
  for (const std::string& command : logged_commands()) {
    if (command.starts_with("git add")) adds.push_back(command);
  }
  // Only a lower bound, since the number of tries depends on how long the lock is held: at least
  // one failed and a later one succeeded.
  EXPECT_GE(adds.size(), 2u);

  // Held throughout: nine runs, then git's own text.
  git_ok(repo(), {"reset", "-q"});
  testing::write_file(repo() / ".git" / "index.lock", "");
  const std::size_t logged = logged_commands().size();
  std::string failed = stage({"a.txt"});
  EXPECT_TRUE(failed.starts_with("Git failed: fatal: Unable to create")) << failed;
  EXPECT_NE(failed.find("index.lock"), std::string::npos) << failed;
  // Here the count is exact, because nothing removes the lock file and the tries run to their
  // limit.
  EXPECT_EQ(logged_commands().size(), logged + 9);
  EXPECT_EQ(staged_names(), "");
}

// The refusal comes even for "a", which does not exist; in an ordinary repository such a path
// would simply be passed over.
TEST_F(StagePaths, ABareRepositoryHasNoWorkingTree) {
  git_ok(work_.path(), {"init", "-q", "--bare", "bare.git"});
  const std::string bare = (work_ / "bare.git").string();
  EXPECT_EQ(outcome(stage_working_tree_paths_work(bare, {"a"})),
            "Git failed: bare repositories do not have a working tree");
  EXPECT_EQ(outcome(stage_all_working_tree_changes_work(bare)),
            "Git failed: bare repositories do not have a working tree");
}

}  // namespace
}  // namespace vellumark
