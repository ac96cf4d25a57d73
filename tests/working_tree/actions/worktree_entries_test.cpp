/*
 * Creates, renames and deletes files and folders through the worktree entry actions and checks the
 * file system after each outcome. The setup adds links that lead outside, to a folder inside and
 * into .git, so the tests can tell a path that looks harmless as text from one that resolves
 * elsewhere. Refusals are compared by their exact message, then the repository and the outside
 * folder are examined for traces. Nothing here goes through the undo journal.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "working_tree/actions/worktree_entries.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::outcome;
using testing::read_file;
using testing::TempDir;

class WorktreeEntries : public testing::WorkingTreeActionsTest {
 protected:
  // The base setup must come first, since it builds the repository the links are placed in. The
  // targets "src" and ".git" are relative, so they resolve from the folder that holds the link.
  void SetUp() override {
    WorkingTreeActionsTest::SetUp();
    testing::write_file(outside_ / "victim.txt", "keep\n");
    fs::create_directory_symlink(outside_.path(), repo() / "out");
    fs::create_directory_symlink("src", repo() / "inner");
    fs::create_directory_symlink(".git", repo() / "gitlink");
  }
  std::string create_file(const std::string& file) {
    return outcome(create_worktree_file_work(repo().string(), file));
  }
  std::string create_folder(const std::string& folder) {
    return outcome(create_worktree_directory_work(repo().string(), folder));
  }
  std::string rename(const std::string& from, const std::string& to) {
    return outcome(rename_worktree_entry_work(repo().string(), from, to));
  }
  // The folder flag states what kind of entry the caller expects; a mismatch with what is on disk
  // is refused rather than corrected.
  std::string remove(const std::string& entry, bool folder) {
    return outcome(delete_worktree_entry_work(repo().string(), entry, folder));
  }
  // A separate temporary folder outside the repository; its victim.txt shows whether an action
  // reached through a link.
  TempDir outside_;
};

// Paths that must never be changed, with the text each command gives.
TEST_F(WorktreeEntries, PathsStayInsideTheWorktree) {
  struct Row {
    std::string path;
    bool canonical;  // refused by resolution rather than by the text of the path
  };
  const std::vector<Row> rows = {
      {"", false},
      {"  \t", false},
      {"/tmp/x", false},
      {"../x", false},
      {"a/../../x", false},
      {"..\\x", false},
      {"C:\\x", false},
      {".git/hooks/pre-commit", false},
      {"src/.git/x", false},
      {".", false},
      {"..", false},
      {".git", false},
      {"src/.git", false},
      {"src/.", false},
      {"./x", false},
      {"a\\b", false},
      {"src\\x", false},
      {"out/x", true},
      {"gitlink/hooks/pre-commit", true},
  };
  // The fingerprint neither descends into .git nor follows links, which is why the hook file and
  // the outside folder are checked separately at the end.
  const std::string before = fingerprint();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(create_file(row.path),
              "Git failed: file path must stay inside the repository worktree");
    EXPECT_EQ(create_folder(row.path),
              "Git failed: folder path must stay inside the repository worktree");
    // A path like out/x passes as text and fails only once its parent is resolved, and renaming
    // then reports the general message. Creating gives the same message in both cases.
    const std::string rename_text =
        row.canonical ? "Git failed: cannot rename the selected entry"
                      : "Git failed: entry path must stay inside the repository worktree";
    // Each path is tried both as the destination and as the source, with a harmless name on the
    // other side.
    EXPECT_EQ(rename("a.txt", row.path), rename_text);
    EXPECT_EQ(rename(row.path, "moved.txt"), rename_text);
  }
  for (const char* path :
       {"", "/etc/hostname", "../x", ".git/HEAD", ".git", ".", "..", "src/.", "src\\a.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(remove(path, false),
              "Git failed: entry path must stay inside the repository worktree");
  }
  // Both files exist, so these refusals come from where the link leads and not from a missing
  // entry.
  EXPECT_EQ(remove("out/victim.txt", false), "Git failed: cannot delete the selected entry");
  EXPECT_EQ(remove("gitlink/HEAD", false), "Git failed: cannot delete the selected entry");
  EXPECT_EQ(fingerprint(), before);
  EXPECT_EQ(read_file(outside_ / "victim.txt"), "keep\n");
  EXPECT_EQ(fs::directory_iterator(outside_.path())->path().filename(), "victim.txt");
  EXPECT_FALSE(fs::exists(repo() / ".git/hooks/pre-commit"));
  // On Linux a backslash is an ordinary character in a name, so an accepted "a\b" would have shown
  // up as one file directly in the repository.
  EXPECT_FALSE(fs::exists(repo() / "a\\b"));
  EXPECT_FALSE(fs::exists(repo() / "src\\x"));
  EXPECT_FALSE(fs::exists(repo() / "src/.git"));
}

TEST_F(WorktreeEntries, CreatingMakesOneNewEntry) {
  EXPECT_EQ(create_file("new.txt"), "ok");
  EXPECT_EQ(read_file(repo() / "new.txt"), "");
  EXPECT_EQ(create_folder("src/new"), "ok");
  EXPECT_TRUE(fs::is_directory(repo() / "src/new"));
  // A leading blank is part of the name and is kept, although a path of nothing but blanks is
  // refused.
  EXPECT_EQ(create_file(" lead.txt"), "ok");
  EXPECT_TRUE(fs::exists(repo() / " lead.txt"));
  // A link in the parent path is followed as long as it ends inside the worktree, so the file
  // appears in src.
  EXPECT_EQ(create_file("inner/through-link.txt"), "ok");
  EXPECT_TRUE(fs::exists(repo() / "src/through-link.txt"));

  EXPECT_EQ(create_file("a.txt"), "Git failed: File exists (os error 17)");
  // Creating over an existing file must fail without emptying it.
  EXPECT_EQ(read_file(repo() / "a.txt"), "a\n");
  EXPECT_EQ(create_folder("src"), "Git failed: File exists (os error 17)");
  // Missing parent folders are not created along the way.
  EXPECT_EQ(create_file("missing/x.txt"), "Git failed: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(repo() / "missing"));
  // A parent that is a regular file gets the containment message instead of a system error.
  EXPECT_EQ(create_file("a.txt/below"),
            "Git failed: file path must stay inside the repository worktree");
  EXPECT_EQ(create_folder("a.txt/below"),
            "Git failed: folder path must stay inside the repository worktree");
  // Entries are the file system's alone: nothing for the journal or the git log.
  EXPECT_EQ(undo_count(), 0u);
  EXPECT_TRUE(logged_commands().empty());
}

TEST_F(WorktreeEntries, RenamingNeverReplaces) {
  // A plain POSIX rename would silently replace the file at the destination, so an existing target
  // has to be refused.
  EXPECT_EQ(rename("a.txt", "srcx/c.txt"), "Git failed: cannot rename the selected entry");
  EXPECT_EQ(rename("a.txt", "src"), "Git failed: cannot rename the selected entry");
  EXPECT_EQ(rename("missing.txt", "other.txt"), "Git failed: cannot rename the selected entry");
  EXPECT_EQ(read_file(repo() / "srcx/c.txt"), "srcx c\n");
  // A missing destination folder gives the system's error, whereas a missing source gives the
  // general message above.
  EXPECT_EQ(rename("a.txt", "nowhere/a.txt"), "Git failed: No such file or directory (os error 2)");

  EXPECT_EQ(rename("a.txt", "src/sub/moved.txt"), "ok");
  EXPECT_EQ(read_file(repo() / "src/sub/moved.txt"), "a\n");
  EXPECT_EQ(rename("srcx", "src/srcx"), "ok");
  EXPECT_EQ(read_file(repo() / "src/srcx/c.txt"), "srcx c\n");
  // A link is renamed itself.
  EXPECT_EQ(rename("out", "out2"), "ok");
  // The target is unchanged: the last part of the path is not followed, although out/x, which goes
  // through the link, is refused.
  EXPECT_EQ(fs::read_symlink(repo() / "out2"), outside_.path());
}

TEST_F(WorktreeEntries, DeletingRemovesOneEntryAndNeverWhatALinkNames) {
  fs::create_symlink("a.txt", repo() / "file-link");
  // A link is deleted as a file, whatever it points to.
  EXPECT_EQ(remove("file-link", false), "ok");
  EXPECT_FALSE(fs::is_symlink(repo() / "file-link"));
  EXPECT_EQ(read_file(repo() / "a.txt"), "a\n");
  // A link to a folder outside goes, the folder and its files stay; so does one to ".git".
  EXPECT_EQ(remove("out", true), "Git failed: cannot delete the selected entry");
  // Checked on the link itself, because the refused call must leave it there for the next one to
  // remove.
  EXPECT_TRUE(fs::is_symlink(repo() / "out"));
  EXPECT_EQ(remove("out", false), "ok");
  EXPECT_FALSE(fs::is_symlink(repo() / "out"));
  EXPECT_EQ(read_file(outside_ / "victim.txt"), "keep\n");
  EXPECT_EQ(remove("gitlink", false), "ok");
  EXPECT_TRUE(fs::is_regular_file(repo() / ".git/HEAD"));
  // Since the target does not exist, a check that follows links would take this entry for missing;
  // the deletion has to look at the link itself.
  fs::create_symlink(outside_ / "missing", repo() / "dangling");
  EXPECT_EQ(remove("dangling", false), "ok");
  EXPECT_FALSE(fs::is_symlink(repo() / "dangling"));

  EXPECT_EQ(remove("a.txt", true), "Git failed: cannot delete the selected entry");
  EXPECT_EQ(remove("src", false), "Git failed: cannot delete the selected entry");
  // Only an empty folder can be deleted; there is no recursive removal, and src keeps its files.
  EXPECT_EQ(remove("src", true), "Git failed: Directory not empty (os error 39)");
  EXPECT_TRUE(fs::exists(repo() / "src/a.txt"));
  EXPECT_EQ(remove("missing.txt", false), "Git failed: No such file or directory (os error 2)");
  EXPECT_EQ(remove("a.txt", false), "ok");
  EXPECT_FALSE(fs::exists(repo() / "a.txt"));
  fs::create_directory(repo() / "empty");
  EXPECT_EQ(remove("empty", true), "ok");
  EXPECT_FALSE(fs::exists(repo() / "empty"));
}

TEST_F(WorktreeEntries, ABareRepositoryRefusesEveryCommand) {
  git_ok(work_.path(), {"init", "-q", "--bare", "bare.git"});
  const std::string bare = (work_ / "bare.git").string();
  // The path "../x" would be refused anyway, so this message shows that the bare check comes
  // before the path check.
  EXPECT_EQ(outcome(create_worktree_file_work(bare, "../x")),
            "Git failed: files cannot be created in a bare repository");
  EXPECT_EQ(outcome(create_worktree_directory_work(bare, "x")),
            "Git failed: folders cannot be created in a bare repository");
  EXPECT_EQ(outcome(rename_worktree_entry_work(bare, "x", "y")),
            "Git failed: entries cannot be renamed in a bare repository");
  EXPECT_EQ(outcome(delete_worktree_entry_work(bare, "x", false)),
            "Git failed: entries cannot be deleted in a bare repository");
}

}  // namespace
}  // namespace vellumark
