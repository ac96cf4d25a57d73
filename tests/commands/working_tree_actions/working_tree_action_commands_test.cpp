/*
 * Calls the commands that change a working tree through a dispatcher inside the test process,
 * without starting the program. The fixture adds the repository path to every request and flattens
 * success and failure into one string, so a whole table of commands can be compared the same way.
 * Effects are then confirmed with git itself or on disk.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/dispatch_support.h"
#include "remote_actions/remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::git_ok;
using testing::write_file;

// One dispatcher lives as long as the test, so an undo goes through the same object as the action
// it reverts.
class WorkingTreeActionCommands : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    // The base's set-up comes first because repo() lies under work_, which the base provides.
    IsolatedGitLogTest::SetUp();
    fs::create_directories(repo());
    git_ok(repo(), {"init", "-q", "-b", "main"});
    git_ok(repo(), {"config", "user.name", "Tester"});
    git_ok(repo(), {"config", "user.email", "tester@example.invalid"});
    write_file(repo() / "a.txt", "a\n");
    git_ok(repo(), {"add", "a.txt"});
    git_ok(repo(), {"commit", "-q", "-m", "one"});
  }
  fs::path repo() const { return work_ / "repo"; }
  // The reply's JSON text, or "error: " and the message.
  std::string call(const std::string& command, json arguments) {
    // Set here for every command, so callers and table rows leave the path out; a "path" they
    // passed would be overwritten.
    arguments["path"] = repo().string();
    CommandOutcome answer = dispatch_.call(command, arguments.dump());
    return answer ? *answer : "error: " + answer.error();
  }
  testing::BuiltDispatcher dispatch_;
};

TEST_F(WorkingTreeActionCommands, StagingThroughTheDispatcherIsUndoneThroughIt) {
  write_file(repo() / "a.txt", "changed\n");
  EXPECT_EQ(call("stage_working_tree_paths", {{"paths", {"a.txt"}}}), "null");
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "a.txt");
  std::string undone = call("execute_undo_action", json::object());
  // Searched for and not compared whole, as the reply holds more than this message.
  EXPECT_NE(undone.find("Undid Stage files."), std::string::npos) << undone;
  EXPECT_EQ(git_ok(repo(), {"diff", "--cached", "--name-only"}), "");
  EXPECT_EQ(call("stage_all_working_tree_changes", json::object()), "null");
  EXPECT_EQ(call("unstage_working_tree_paths", {{"paths", {"a.txt"}}}), "null");
  EXPECT_EQ(call("untrack_working_tree_paths", {{"paths", {"a.txt"}}}), "null");
  // a.txt was the one tracked file, so untracking it leaves the index empty.
  EXPECT_EQ(git_ok(repo(), {"ls-files"}), "");
}

TEST_F(WorkingTreeActionCommands, EveryCommandAnswersNullOrItsMessage) {
  // The escape ends at P, which is no hex digit, so the file holds four bytes: 0x89, P, N, G, or
  // 137, 80, 78, 71 in the preview's reply. The upper-case extension must still give image/png.
  write_file(repo() / "pic.PNG", "\x89PNG");
  struct Row {
    const char* command;
    json arguments;
    std::string reply;
  };
  // The rows run in order on one repository and depend on it: new.txt is created, moved into dir,
  // then deleted there. a.txt is still as committed, which is why discarding it and opening the
  // merge tool on it are refused.
  const std::vector<Row> rows = {
      {"create_worktree_file", {{"filePath", "new.txt"}}, "null"},
      {"create_worktree_directory", {{"directoryPath", "dir"}}, "null"},
      {"rename_worktree_entry", {{"oldPath", "new.txt"}, {"newPath", "dir/new.txt"}}, "null"},
      {"delete_worktree_entry", {{"entryPath", "dir/new.txt"}, {"isDirectory", false}}, "null"},
      {"create_worktree_file",
       {{"filePath", "../x"}},
       "error: Git failed: file path must stay inside the repository worktree"},
      {"load_worktree_image_preview",
       {{"filePath", "pic.PNG"}},
       R"({"mime_type":"image/png","bytes":[137,80,78,71]})"},
      {"add_working_tree_path_to_gitignore", {{"filePath", "pic.PNG"}}, "null"},
      {"discard_working_tree_path",
       {{"filePath", "a.txt"}},
       "error: Git failed: selected file has no working-tree changes"},
      {"open_merge_tool",
       {{"filePath", "a.txt"}},
       "error: Git failed: selected file is no longer changed"},
      {"stage_working_tree_paths",
       {{"paths", json::array()}},
       "error: Git failed: no files were selected"},
      {"discard_all_working_tree_changes", json::object(), "null"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(call(row.command, row.arguments), row.reply) << row.command;
  }
  // Ignored by then, so it stays.
  EXPECT_TRUE(fs::exists(repo() / "pic.PNG"));
  // The row that ignored pic.PNG wrote this file and nothing committed it, so discarding all
  // changes removed it as untracked.
  EXPECT_FALSE(fs::exists(repo() / ".gitignore"));
}

}  // namespace
}  // namespace vellumark
