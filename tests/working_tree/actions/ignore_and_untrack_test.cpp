/*
 * Checks three actions on changed paths: adding one to .gitignore, taking paths out of the index
 * while their files stay on disk, and opening the merge tool on a conflict. A path that is not
 * listed as changed at the time of the call is refused, so the tests first write a change and then
 * act on it. The merge tool tests configure a small script as git's tool; one script resolves the
 * conflict and the other hangs until a second thread cancels it through the operation log.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_operation_registry.h"
#include "git_command/git_test_support.h"
#include "tool_compatibility/capability_evidence.h"
#include "working_tree/actions/gitignore_entry.h"
#include "working_tree/actions/merge_tool.h"
#include "working_tree/actions/untrack_paths.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;
using testing::outcome;
using testing::read_file;

class IgnoreAndUntrack : public testing::WorkingTreeActionsTest {
 protected:
  std::string ignore(const std::string& file) {
    return outcome(add_working_tree_path_to_gitignore_work(repo().string(), file));
  }
  std::string untrack(const std::vector<std::string>& paths) {
    return outcome(untrack_working_tree_paths_work(repo().string(), paths));
  }
};

TEST_F(IgnoreAndUntrack, IgnoreEntriesAreRootedAndEscaped) {
  struct Row {
    std::string path;
    std::string entry;
  };
  // The leading slash ties the entry to the repository root, and it also means # and ! need no
  // escape, as they no longer start the line. The characters *, ?, [ and backslash are escaped,
  // but ] is not. Git drops unescaped trailing spaces, so the last one gets a backslash: "notes"
  // with two spaces becomes "/notes", a space, a backslash and a space. Bytes beyond ASCII pass
  // through unchanged.
  for (const Row& row : std::vector<Row>{
           {"build/out.txt", "/build/out.txt"},
           {"a*b.log", "/a\\*b.log"},
           {"q?[x]\\y", "/q\\?\\[x]\\\\y"},
           {"notes  ", "/notes \\ "},
           {"#hash", "/#hash"},
           {"!bang", "/!bang"},
           {"sub/.gitignore", "/sub/.gitignore"},
           {"caf\xc3\xa9", "/caf\xc3\xa9"},
       }) {
    EXPECT_EQ(gitignore_entry_for_path(row.path), row.entry) << row.path;
  }
}

TEST_F(IgnoreAndUntrack, IgnoringAppendsOnceKeepingEndingsAndMode) {
  // The first line ends in CRLF and the last has no ending. The append must therefore close
  // "noeol" with CRLF before adding its own line, or the two would merge into one pattern,
  // "noeol/build/out.txt".
  write(".gitignore", "*.log\r\nnoeol");
  ::chmod((repo() / ".gitignore").c_str(), 0640);
  write("build/out.txt", "x\n");
  ASSERT_EQ(ignore("build/out.txt"), "ok");
  EXPECT_EQ(read_file(repo() / ".gitignore"), "*.log\r\nnoeol\r\n/build/out.txt\r\n");
  EXPECT_EQ(fs::status(repo() / ".gitignore").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Now ignored, still listed: a second call changes nothing.
  ASSERT_EQ(ignore("build/out.txt"), "ok");
  EXPECT_EQ(read_file(repo() / ".gitignore"), "*.log\r\nnoeol\r\n/build/out.txt\r\n");
  EXPECT_EQ(git_ok(repo(), {"check-ignore", "--no-index", "build/out.txt"}), "build/out.txt");
  EXPECT_EQ(undo_count(), 0u);
  // No temporary file stays behind.
  for (const auto& entry : fs::directory_iterator(repo())) {
    // The trailing dot in the prefix keeps .gitignore itself from matching.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".gitignore."));
  }
}

TEST_F(IgnoreAndUntrack, IgnoringCreatesTheFileAndRefusesWhatItCannotWrite) {
  // The removal is committed so that the missing file is not itself a listed change.
  fs::remove(repo() / ".gitignore");
  git_ok(repo(), {"commit", "-q", "-am", "no ignore file"});
  write("x.txt", "x\n");
  ASSERT_EQ(ignore("x.txt"), "ok");
  // With no existing file to copy line endings from, the new one uses a plain LF.
  EXPECT_EQ(read_file(repo() / ".gitignore"), "/x.txt\n");

  EXPECT_EQ(ignore(".gitignore"), "Git failed: cannot add .gitignore to itself");
  EXPECT_EQ(ignore("a.txt"), "Git failed: selected file is no longer changed: a.txt");
  // A .gitignore pattern ends at the line feed, so no entry can name this file.
  write("line\nfeed", "x\n");
  EXPECT_EQ(ignore("line\nfeed"),
            "Git failed: selected file path cannot be represented in .gitignore");

  // A link in the ignore file's place is neither read nor written through.
  testing::TempDir outside;
  testing::write_file(outside / "target", "outside\n");
  fs::remove(repo() / ".gitignore");
  fs::create_symlink(outside / "target", repo() / ".gitignore");
  write("y.txt", "y\n");
  // Error 40 is ELOOP on Linux, so the link itself makes the call fail before the target is
  // touched.
  EXPECT_EQ(ignore("y.txt"), "Git failed: Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(outside / "target"), "outside\n");
  EXPECT_TRUE(fs::is_symlink(repo() / ".gitignore"));
}

TEST_F(IgnoreAndUntrack, UntrackingRemovesTrackedFilesBelowTheSelectionOnly) {
  write("src/a.txt", "changed\n");
  write("src/untracked.txt", "u\n");
  ASSERT_EQ(untrack({"src"}), "ok");
  // The selection goes by whole folder names: srcx/c.txt stays tracked although its path also
  // begins with "src". The unchanged src/sub/b.txt is untracked along with the edited file.
  EXPECT_EQ(git_ok(repo(), {"ls-files"}), ".gitignore\na.txt\nsrcx/c.txt");
  EXPECT_EQ(read_file(repo() / "src/sub/b.txt"), "src b\n");
  EXPECT_EQ(read_file(repo() / "src/a.txt"), "changed\n");
  bool recorded = false;
  // A successful untrack must also leave evidence that the git in use supports it.
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    recorded |= record.capability == "git_untrack_paths" && record.status == "supported";
  }
  EXPECT_TRUE(recorded);

  const std::string before = fingerprint();
  EXPECT_EQ(untrack({"src/untracked.txt"}), "Git failed: selected path is no longer tracked");
  // This file is tracked but unchanged, so it gets a different refusal from the untracked one
  // above.
  EXPECT_EQ(untrack({"srcx/c.txt"}), "Git failed: selected file is no longer changed: srcx/c.txt");
  EXPECT_EQ(untrack({}), "Git failed: no files were selected");
  EXPECT_EQ(fingerprint(), before);
}

TEST_F(IgnoreAndUntrack, PatternCharactersAreUntrackedLiterally) {
  write("[ab]", "x\n");
  // Read as a pattern, [ab] matches the file a as well. Both files are changed, so a wrongly
  // matched decoy would really be untracked.
  write("a", "decoy\n");
  git_ok(repo(), {"add", "--", "[ab]", "a"});
  git_ok(repo(), {"commit", "-q", "-m", "odd names"});
  write("[ab]", "changed\n");
  write("a", "changed\n");
  ASSERT_EQ(untrack({"[ab]"}), "ok");
  // The literal prefix keeps ls-files from reading the brackets as a pattern, which would blur the
  // check.
  EXPECT_EQ(git_ok(repo(), {"ls-files", "--", ":(literal)a"}), "a");
  EXPECT_EQ(git_ok(repo(), {"ls-files", "--", ":(literal)[ab]"}), "");
}

TEST_F(IgnoreAndUntrack, ConflictsRefuseUntrackingAndOpenTheMergeTool) {
  conflicted();
  const std::string before = fingerprint();
  EXPECT_EQ(untrack({"a.txt"}), "Git failed: resolve conflicts before untracking files");
  EXPECT_EQ(fingerprint(), before);

  // The configured tool is a script; its input is no terminal.
  testing::write_script(work_ / "tool.sh",
                        "read line && echo read >> \"$0.log\"\necho resolved > \"$1\"\n");
  git_ok(repo(), {"config", "merge.tool", "fake"});
  git_ok(repo(), {"config", "mergetool.fake.cmd", (work_ / "tool.sh").string() + " \"$MERGED\""});
  // Git then takes the script's exit status as the verdict and need not ask whether the merge
  // succeeded, a question nobody could answer here.
  git_ok(repo(), {"config", "mergetool.fake.trustExitCode", "true"});
  git_ok(repo(), {"config", "mergetool.keepBackup", "false"});
  ASSERT_EQ(outcome(open_merge_tool_work(repo().string(), "a.txt")), "ok");
  EXPECT_EQ(read_file(repo() / "a.txt"), "resolved\n");
  // The script writes this log if it manages to read a line, so a missing log shows that its input
  // had nothing to give.
  EXPECT_FALSE(fs::exists(work_ / "tool.sh.log"));
  // No unmerged entries remain, so the resolved file was also staged.
  EXPECT_EQ(git_ok(repo(), {"ls-files", "-u"}), "");
  EXPECT_EQ(undo_count(), 1u);  // the merge tool's, which cannot be undone

  write("src/a.txt", "changed\n");
  EXPECT_EQ(outcome(open_merge_tool_work(repo().string(), "src/a.txt")),
            "Git failed: selected file is no longer conflicted");
  EXPECT_EQ(outcome(open_merge_tool_work(repo().string(), "src")),
            "Git failed: selected file is no longer changed");
}

// A tool that never ends is a run of the console, which cancels it; the conflict stays.
TEST_F(IgnoreAndUntrack, AMergeToolThatNeverEndsIsCancelled) {
  conflicted();
  // The marker file tells the other thread that the tool is running. With exec, sleep takes over
  // the script's process, so no separate child is left behind the shell.
  testing::write_script(work_ / "tool.sh", "touch \"$0.started\"\nexec sleep 30\n");
  git_ok(repo(), {"config", "merge.tool", "stuck"});
  git_ok(repo(), {"config", "mergetool.stuck.cmd", (work_ / "tool.sh").string()});
  const fs::path key = fs::canonical(repo());
  // The merge tool call blocks until the tool ends, so the cancel has to come from another thread.
  std::thread canceller([&] {
    // Up to 1000 rounds of 10 ms give the tool about ten seconds to start. A round that finds the
    // marker but no open log entry simply tries again.
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(work_ / "tool.sh.started")) {
        // Pending entries are written out first, so that the read below can find the running
        // operation.
        flush_git_operation_log();
        for (const GitOperationLogEntry& entry : read_git_operation_log(key)) {
          if (!entry.completed) {
            EXPECT_TRUE(cancel_registered_git_operation(key, entry.id));
            return;
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the tool never started";
  });
  std::string cancelled = outcome(open_merge_tool_work(repo().string(), "a.txt"));
  // Joined before the checks, since destroying a thread that is still joinable ends the whole
  // program.
  canceller.join();
  EXPECT_TRUE(cancelled.starts_with("Git failed: Git operation cancelled.")) << cancelled;
  EXPECT_NE(git_ok(repo(), {"ls-files", "-u"}), "");
}

}  // namespace
}  // namespace vellumark
