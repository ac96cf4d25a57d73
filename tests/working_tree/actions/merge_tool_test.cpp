#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/verbs/git_mergetool.h"
#include "working_tree/actions/merge_tool.h"
#include "working_tree_actions_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using testing::git_ok;
using testing::outcome;
using testing::read_file;

class MergeToolRun : public testing::WorkingTreeActionsTest {
 protected:
  // Everything git lists in the working tree, untracked and ignored files included.
  std::string status() const {
    return testing::git_in(repo(), {"status", "--porcelain", "--untracked-files=all", "--ignored"})
        .out;
  }
  // A tool of the configuration: a script that notes where git put the file's versions.
  void configure_tool(const std::string& body) {
    testing::write_script(work_ / "tool.sh",
                          "printf '%s\\n' \"$TMPDIR\" > \"$0.tmpdir\"\n"
                          "dirname \"$2\" > \"$0.local\"\n" +
                              body);
    git_ok(repo(), {"config", "merge.tool", "fake"});
    git_ok(repo(), {"config", "mergetool.fake.cmd",
                    (work_ / "tool.sh").string() + " \"$MERGED\" \"$LOCAL\""});
    git_ok(repo(), {"config", "mergetool.fake.trustExitCode", "true"});
  }
  // The folder the tool was given as TMPDIR, which must be gone once git is done.
  fs::path tool_tmpdir() const {
    std::string noted = read_file(work_ / "tool.sh.tmpdir");
    return noted.substr(0, noted.find('\n'));
  }
};

// Git asks "Hit return to start merge resolution tool" when it has to guess one; nothing here
// can answer, and git would leave its copies of the file in the tree. Nothing runs instead.
TEST_F(MergeToolRun, WithoutAConfiguredToolNothingRunsAndTheTreeStays) {
  conflicted();
  const std::string before = status();
  const std::string fingerprint_before = fingerprint();
  const std::size_t logged_before = logged_commands().size();
  EXPECT_EQ(outcome(open_merge_tool_work(repo().string(), "a.txt")),
            "Git failed: no merge tool is configured: set merge.tool in your Git configuration "
            "(git mergetool --tool-help lists the tools), then open the merge tool again");
  EXPECT_EQ(status(), before);
  EXPECT_EQ(fingerprint(), fingerprint_before);
  EXPECT_EQ(logged_commands().size(), logged_before) << "git mergetool never ran";
  EXPECT_EQ(undo_count(), 0u);
}

// A tool name git does not know makes it guess anyway; its question finds no input to wait on.
TEST_F(MergeToolRun, AnUnknownToolFailsWithoutWaitingOrLitter) {
  conflicted();
  git_ok(repo(), {"config", "merge.tool", "no-such-tool"});
  const std::string before = status();
  std::string failed = outcome(open_merge_tool_work(repo().string(), "a.txt"));
  EXPECT_TRUE(failed.starts_with("Git failed: ")) << failed;
  EXPECT_NE(failed.find("merge.tool set to unknown tool: no-such-tool"), std::string::npos)
      << failed;
  EXPECT_EQ(status(), before);
}

// Whatever the user's own configuration keeps, git's copies stay out of the working tree and
// the run's temporary folder goes with them.
TEST_F(MergeToolRun, NoCopyOrBackupIsLeftWhateverTheToolDoes) {
  struct Row {
    std::string name;
    std::string tool;
    std::string status_after;
  };
  const std::vector<Row> rows = {
      {"resolved", "echo resolved > \"$1\"\n", "M  a.txt\n"},
      {"failed", "echo half > \"$1\"\nexit 1\n", "UU a.txt\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rebuild();
    conflicted();
    const std::string conflicted_file = read_file(repo() / "a.txt");
    configure_tool(row.tool);
    // The user keeps backups and temporaries: the run keeps neither in the tree.
    git_ok(repo(), {"config", "mergetool.keepBackup", "true"});
    git_ok(repo(), {"config", "mergetool.keepTemporaries", "true"});
    std::string ran = outcome(open_merge_tool_work(repo().string(), "a.txt"));
    EXPECT_EQ(ran == "ok", row.name == "resolved") << ran;
    EXPECT_EQ(status(), row.status_after);
    const fs::path scratch = tool_tmpdir();
    EXPECT_FALSE(scratch.empty());
    EXPECT_TRUE(read_file(work_ / "tool.sh.local").starts_with(scratch.string() + "/"))
        << "the file's versions were written inside the run's own folder";
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_EQ(read_file(repo() / "a.txt"), row.name == "resolved" ? "resolved\n" : conflicted_file)
        << "git puts the file back as it was when the tool fails";
  }
}

TEST(MergeToolKeys, AToolIsNamedByMergeToolOrTheGraphicalOneGitWouldChoose) {
  struct Row {
    std::string_view records;
    bool display;
    bool named;
  };
  const std::vector<Row> rows = {
      {""sv, false, false},
      {"merge.tool\nmeld\0"sv, false, true},
      {"merge.tool\n\0"sv, false, false},
      {"merge.tool\nmeld\0merge.tool\n\0"sv, false, false},
      {"merge.guitool\nmeld\0"sv, true, false},
      {"merge.guitool\nmeld\0mergetool.guidefault\nTrue\0"sv, false, true},
      {"merge.guitool\nmeld\0mergetool.guidefault\nauto\0"sv, true, true},
      {"merge.guitool\nmeld\0mergetool.guidefault\nauto\0"sv, false, false},
      {"mergetool.guidefault\ntrue\0"sv, true, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(names_merge_tool(row.records, row.display), row.named) << row.records;
  }
}

}  // namespace
}  // namespace vellumark
