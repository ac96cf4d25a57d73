/*
 * Captures files from the working tree and the index, records an action built on such a capture,
 * and checks that undo and redo bring back the same bytes, modes and link targets. The order
 * matters: capture first, then change the files, then record, because the capture holds the state
 * that undo returns to. Symbolic links leading out of the repository run through all the tests,
 * which check that outside files are neither read nor written through them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_actions/undo_recording.h"
#include "history_actions/undo_redo.h"
#include "history_actions/working_tree_snapshot.h"
#include "history_actions_fixture.h"

namespace vellumark {
namespace {

using testing::git_ok;
using testing::read_file;
using testing::write_file;
using Strings = std::vector<std::string>;

class Snapshots : public testing::HistoryActionsTest {
 protected:
  // Each path's bytes and mode as the file system holds them: "link:<target>", "exec:<bytes>",
  // "file:<bytes>" or "absent".
  std::string on_disk(const std::string& path) {
    std::filesystem::path file = repo() / path;
    struct stat info {};
    // lstat describes the link itself, so a link is reported as a link even if its target is gone.
    // Any failure of the call counts as "absent".
    if (::lstat(file.c_str(), &info) != 0) return "absent";
    if (S_ISLNK(info.st_mode)) return "link:" + std::filesystem::read_symlink(file).string();
    // Only the owner's execute bit is looked at, which matches the one permission difference git
    // records for a file (100644 or 100755).
    return std::string((info.st_mode & S_IXUSR) ? "exec:" : "file:") + read_file(file);
  }
  std::string state_of(const Strings& paths) {
    std::string state;
    for (const std::string& path : paths) state += path + "=" + on_disk(path) + "\n";
    // The index listing adds mode, blob id and stage, so a comparison also catches an undo that
    // restores the files but not what was staged.
    return state + git_ok(repo(), {"ls-files", "-s"});
  }
};

TEST_F(Snapshots, CapturesStayInsideTheWorkingTree) {
  testing::TempDir outside;
  write_file(outside / "secret.txt", "outside\n");
  // linked/secret.txt can be opened through this link, yet it is not a file of the working tree,
  // so its row expects "absent" on both sides.
  std::filesystem::create_directory_symlink(outside.path(), repo() / "linked");
  std::filesystem::create_symlink(outside / "secret.txt", repo() / "link");
  write_file(repo() / "n\xc3\xa4me.txt", "umlaut\n");
  write_file(repo() / "-lead.txt", "lead\n");
  write_file(repo() / "a -> b.txt", "arrow\n");
  // In git's revision syntax ":1:foo" means stage 1 of foo, so pasting this path behind a colon
  // would look up the wrong entry. Likewise "-lead.txt" could be taken for an option.
  write_file(repo() / "1:foo", "colon\n");
  write_file(repo() / "run.sh", "#!/bin/sh\n");
  ::chmod((repo() / "run.sh").c_str(), 0755);
  git_ok(repo(), {"add", "-A"});

  struct Row {
    std::string path;
    std::string working_tree;  // "mode content", or "absent"
    std::string index;
  };
  const std::vector<Row> rows = {
      {"n\xc3\xa4me.txt", "100644 umlaut\n", "100644 umlaut\n"},
      {"-lead.txt", "100644 lead\n", "100644 lead\n"},
      {"a -> b.txt", "100644 arrow\n", "100644 arrow\n"},
      {"1:foo", "100644 colon\n", "100644 colon\n"},
      {"run.sh", "100755 #!/bin/sh\n", "100755 #!/bin/sh\n"},
      {"link", "120000 " + (outside / "secret.txt").string(),
       "120000 " + (outside / "secret.txt").string()},
      {"linked/secret.txt", "absent", "absent"},
  };
  Strings paths;
  for (const Row& row : rows) paths.push_back(row.path);
  auto captured = capture_working_tree_snapshot(repo(), repo(), paths, true, true);
  ASSERT_TRUE(captured) << captured.error().text();
  // An empty side means that the path does not exist there, which differs from a file with empty
  // content.
  auto shown = [](const SideState& state) {
    return state ? state->mode + " " + *state->content : std::string("absent");
  };
  // Results are matched to the requested paths by position, so the capture must keep the order of
  // its input.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].path);
    EXPECT_EQ(shown(*(*captured)[i].working_tree), rows[i].working_tree);
    EXPECT_EQ(shown(*(*captured)[i].index), rows[i].index);
  }
  // One sample per kind of bad path: leaving the tree, absolute, inside .git, with an empty
  // component, and empty.
  for (const std::string& refused :
       Strings{"../escape.txt", "/etc/passwd", ".git/config", "a//b", ""}) {
    auto capture = capture_working_tree_snapshot(repo(), repo(), {refused}, true, false);
    ASSERT_FALSE(capture) << refused;
    EXPECT_EQ(capture.error().text(),
              "Git failed: path is not a file of the working tree: " + std::string(refused));
  }
}

TEST_F(Snapshots, UndoRedoUndoGivesTheSameBytesAndModes) {
  testing::TempDir outside;
  write_file(outside / "target.txt", "keep me\n");
  write_file(repo() / "run.sh", "#!/bin/sh\necho one\n");
  ::chmod((repo() / "run.sh").c_str(), 0755);
  std::filesystem::create_symlink("a.txt", repo() / "link");
  git_ok(repo(), {"add", "-A"});
  git_ok(repo(), {"commit", "-q", "-m", "files"});
  // The last path does not exist yet. It is captured as absent, so undo has to delete the file and
  // redo has to create it again.
  const Strings paths = {"a.txt", "run.sh", "link", "new/deep/file.txt"};
  const std::string before = state_of(paths);

  auto captured = capture_working_tree_snapshot(repo(), repo(), paths, true, true);
  ASSERT_TRUE(captured);
  // The action: contents, an executable bit, a link's target (out of the tree) and a new file.
  write_file(repo() / "a.txt", "changed\n");
  ::chmod((repo() / "run.sh").c_str(), 0644);
  std::filesystem::remove(repo() / "link");
  // The link now points at an outside file. Undo must replace the link itself; writing "through"
  // it would overwrite target.txt, which is why that file's content is checked after both undos.
  std::filesystem::create_symlink(outside / "target.txt", repo() / "link");
  std::filesystem::create_directories(repo() / "new" / "deep");
  write_file(repo() / "new" / "deep" / "file.txt", "new\n");
  git_ok(repo(), {"add", "-A"});
  const std::string after = state_of(paths);
  // Recorded after the changes, with the earlier capture moved in, so captured must not be used
  // again below.
  ASSERT_TRUE(record_working_tree_action(repo(), repo(), "Stage all", std::move(*captured)));

  auto undone = undo_redo_app_action(repo(), UndoDirection::Undo);
  ASSERT_TRUE(undone) << undone.error().text();
  EXPECT_EQ(undone->message, "Undid Stage all.");
  EXPECT_EQ(state_of(paths), before);
  EXPECT_EQ(read_file(outside / "target.txt"), "keep me\n");
  auto redone = undo_redo_app_action(repo(), UndoDirection::Redo);
  ASSERT_TRUE(redone) << redone.error().text();
  EXPECT_EQ(redone->message, "Redid Stage all.");
  EXPECT_EQ(state_of(paths), after);
  // A second undo shows that the redo left an entry that can be undone again with the same result.
  ASSERT_TRUE(undo_redo_app_action(repo(), UndoDirection::Undo));
  EXPECT_EQ(state_of(paths), before);
  EXPECT_EQ(read_file(outside / "target.txt"), "keep me\n");
}

TEST_F(Snapshots, ARestoreNeverWritesThroughALinkedFolder) {
  // Taken while the file is absent, so the undo below removes it and leaves a redo that has to
  // write it.
  auto captured = capture_working_tree_snapshot(repo(), repo(), {"dir/file.txt"}, true, false);
  ASSERT_TRUE(captured);
  std::filesystem::create_directories(repo() / "dir");
  write_file(repo() / "dir" / "file.txt", "made\n");
  ASSERT_TRUE(record_working_tree_action(repo(), repo(), "Make", std::move(*captured)));
  ASSERT_TRUE(undo_redo_app_action(repo(), UndoDirection::Undo));
  EXPECT_EQ(on_disk("dir/file.txt"), "absent");
  // The folder becomes a link out of the tree before the redo would write into it.
  testing::TempDir outside;
  // Removes the folder if the undo left it behind, since the link cannot be created over an
  // existing directory.
  std::filesystem::remove_all(repo() / "dir");
  std::filesystem::create_directory_symlink(outside.path(), repo() / "dir");
  auto redone = undo_redo_app_action(repo(), UndoDirection::Redo);
  ASSERT_FALSE(redone);
  // The redo stops at the parent directory, before the file is written, so the folder behind the
  // link stays empty.
  EXPECT_TRUE(redone.error().text().starts_with("Git failed: could not create parent directory"))
      << redone.error().text();
  EXPECT_FALSE(std::filesystem::exists(outside / "file.txt"));
}

}  // namespace
}  // namespace vellumark
