/*
 * Checks, for a table of history and working-tree actions, that undo refuses with a message
 * fitting the action and changes nothing. The commands go through a dispatcher inside the test
 * process, unlike direct git calls, which the undo journal does not see. Each row builds a new
 * repository, records a staging step that could be undone, and then runs its action on top. The
 * loop afterwards asks for undo twice and compares index and HEAD with their state before the
 * first request.
 */
#include <filesystem>
#include <functional>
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

// Undo never reaches past an action that keeps no undo of its own: after each of them, Ctrl+Z
// must not take back the staging step before it (which would stage the action's reversal).
class UndoBoundary : public testing::IsolatedGitLogTest {
 public:
  // A repository of its own per row: the journal lives as long as the process, keyed by path.
  void build(const std::string& name) {
    // Leaves main at "two" above "one", with side branching off at "one". The rows count on this
    // shape: HEAD~1 is there to reset to, and side adds only s.txt, so picking it does not
    // conflict.
    repo_ = work_ / name;
    fs::create_directories(repo_);
    git_ok(repo_, {"init", "-q", "-b", "main"});
    git_ok(repo_, {"config", "user.name", "Tester"});
    git_ok(repo_, {"config", "user.email", "tester@example.invalid"});
    commit("a.txt", "one\n", "one");
    git_ok(repo_, {"switch", "-q", "-c", "side"});
    commit("s.txt", "side\n", "side");
    git_ok(repo_, {"switch", "-q", "main"});
    commit("a.txt", "one\ntwo\n", "two");
  }
  void commit(const std::string& file, const std::string& content, const std::string& message) {
    write_file(repo_ / file, content);
    git_ok(repo_, {"add", "--", file});
    git_ok(repo_, {"commit", "-q", "-m", message});
  }
  // A staging step through the window's road, then committed behind its back so that the tree
  // is clean for the actions that want one.
  void stage_then_commit_outside(const std::string& file) {
    // Adds one commit to main, so afterwards HEAD is "outside" and HEAD~1 is "two", the commit the
    // revert rows name.
    write_file(repo_ / file, "staged\n");
    ASSERT_EQ(call("stage_working_tree_paths", {{"paths", {file}}}), "null");
    git_ok(repo_, {"commit", "-q", "-m", "outside"});
  }
  void stage(const std::string& file, const std::string& content) {
    write_file(repo_ / file, content);
    // A failed ASSERT returns from this helper alone and the row would go on; the loop looks at
    // HasFatalFailure for that reason.
    ASSERT_EQ(call("stage_working_tree_paths", {{"paths", {file}}}), "null");
  }
  std::string head() const { return git_rev("HEAD"); }
  std::string git_rev(const std::string& revision) const {
    return git_ok(repo_, {"rev-parse", "--verify", revision});
  }
  // The listing gives mode, blob id and stage of each index entry, so a staging step taken back
  // shows up here even though HEAD stays the same.
  std::string index_and_head() const { return head() + "\n" + git_ok(repo_, {"ls-files", "-s"}); }
  // The reply's JSON text, or "error: " and the message.
  std::string call(const std::string& command, json arguments) {
    // The arguments are a copy, so adding the path leaves the json shared by several rows
    // unchanged.
    arguments["path"] = repo_.string();
    CommandOutcome answer = dispatch_.call(command, arguments.dump());
    return answer ? *answer : "error: " + answer.error();
  }
  void conflict_on_a() {
    // Starts from "one" and gives a.txt a different second line than main has, "theirs" against
    // "two", so the merge has to stop at that file.
    git_ok(repo_, {"switch", "-q", "-c", "theirs", "main~1"});
    commit("a.txt", "one\ntheirs\n", "theirs");
    git_ok(repo_, {"switch", "-q", "main"});
    // Does not go through git_ok, because a merge that stops at a conflict exits with a failure
    // and that is the wanted result here.
    testing::git_in(repo_, {"merge", "-q", "theirs"});
  }

  // Public, like the helpers, because the row functions reach the fixture through a reference from
  // outside its members.
  fs::path repo_;
  testing::BuiltDispatcher dispatch_;
};

TEST_F(UndoBoundary, UndoStopsAtEveryActionThatKeepsNoUndo) {
  // The rows hold plain functions that take the fixture, so the table can be written before any
  // repository exists; each runs after build has set repo_.
  struct Row {
    const char* name;
    std::function<void(UndoBoundary&)> action;  // a staging step, then the action
    const char* message;
  };
  const json commit = {{"title", "work"},
                       {"description", ""},
                       {"amend", false},
                       {"sign", false},
                       {"skipHooks", false}};
  json amend = commit;
  amend["amend"] = true;
  const std::vector<Row> rows = {
      {"commit",
       [&](UndoBoundary& t) {
         t.stage("a.txt", "work\n");
         ASSERT_NE(t.call("commit_working_tree", commit).find("\"commit\""), std::string::npos);
       },
       "Cannot undo Commit: it made a commit."},
      {"amend",
       [&](UndoBoundary& t) {
         t.stage("a.txt", "work\n");
         ASSERT_NE(t.call("commit_working_tree", amend).find("\"commit\""), std::string::npos);
       },
       "Cannot undo Amend: it replaced the last commit."},
      {"reset",
       [](UndoBoundary& t) {
         // A staged new file gives the mixed reset an index change to drop while the branch moves
         // back from "two" to "one".
         t.stage("b.txt", "new\n");
         ASSERT_NE(t.call("execute_reset", {{"target", t.git_rev("HEAD~1")},
                                            {"expectedHead", t.head()},
                                            {"mode", "mixed"},
                                            {"expectedWorktree", nullptr}})
                       .find("\"commit\""),
                   std::string::npos);
       },
       "Cannot undo Reset: it moved the branch."},
      {"revert",
       [](UndoBoundary& t) {
         // Touches c.txt only, so reverting "two", which changed a.txt, applies cleanly and makes
         // a commit.
         t.stage_then_commit_outside("c.txt");
         ASSERT_NE(t.call("execute_revert", {{"commit", t.git_rev("HEAD~1")},
                                             {"expectedHead", t.head()},
                                             {"mainline", nullptr}})
                       .find("\"commit\""),
                   std::string::npos);
       },
       "Cannot undo Revert: it made a commit."},
      {"cherry-pick",
       [](UndoBoundary& t) {
         t.stage_then_commit_outside("c.txt");
         ASSERT_NE(t.call("execute_cherry_pick", {{"commit", t.git_rev("side")},
                                                  {"expectedHead", t.head()},
                                                  {"mainline", nullptr}})
                       .find("\"commit\""),
                   std::string::npos);
       },
       "Cannot undo Cherry-pick: it made a commit."},
      {"cherry-pick selection",
       [](UndoBoundary& t) {
         t.stage_then_commit_outside("c.txt");
         ASSERT_NE(t.call("execute_cherry_pick_selection",
                          {{"commits", {t.git_rev("side")}}, {"expectedHead", t.head()}})
                       .find("\"commit\""),
                   std::string::npos);
       },
       "Cannot undo Cherry-pick: it made commits."},
      {"a revert stopped by a conflict",
       [](UndoBoundary& t) {
         // Here the commit on top rewrites a.txt as the single line "staged", so taking out the
         // line that "two" added conflicts. The revert answers with an error but leaves its
         // traces, and undo must stop at it all the same.
         t.stage_then_commit_outside("a.txt");
         // With a start position of 0, rfind can match only at the beginning, so this asks whether
         // the reply starts with "error: ".
         EXPECT_NE(t.call("execute_revert", {{"commit", t.git_rev("HEAD~1")},
                                             {"expectedHead", t.head()},
                                             {"mainline", nullptr}})
                       .rfind("error: ", 0),
                   std::string::npos);
       },
       "Cannot undo Revert: it changed the index and working tree."},
      {"discard",
       [](UndoBoundary& t) {
         t.stage("a.txt", "staged\n");
         // The file has to differ from the index, or there would be no unstaged change to discard.
         write_file(t.repo_ / "a.txt", "staged and more\n");
         ASSERT_EQ(t.call("discard_working_tree_path", {{"filePath", "a.txt"}}), "null");
       },
       "Cannot undo Discard: it threw local changes away."},
      {"discard all",
       [](UndoBoundary& t) {
         t.stage("b.txt", "staged\n");
         write_file(t.repo_ / "a.txt", "edited\n");
         // The reply to the plan is handed back as the expected worktree, so nothing may touch the
         // tree between the two calls.
         std::string shown = t.call("plan_working_tree_discard", {{"filePath", nullptr}});
         ASSERT_EQ(
             t.call("discard_all_working_tree_changes", {{"expectedWorktree", json::parse(shown)}}),
             "null");
       },
       "Cannot undo Discard: it threw local changes away."},
      {"conflict resolution",
       [](UndoBoundary& t) {
         // The conflict comes first and is made by git directly; the staging of b.txt is then the
         // newest step that undo could take back before the file is resolved.
         t.conflict_on_a();
         t.stage("b.txt", "beside the conflict\n");
         std::string resolved =
             t.call("apply_conflict_resolution", {{"filePath", "a.txt"},
                                                  {"conflictIndex", 0},
                                                  {"choice", "current"},
                                                  {"customContent", nullptr},
                                                  {"expectedWorktree", nullptr}});
         ASSERT_EQ(resolved.rfind("error: ", 0), std::string::npos) << resolved;
       },
       "Cannot undo Resolve conflict: it rewrote a conflicted file."},
      {"merge tool",
       [](UndoBoundary& t) {
         // Sets up a merge tool that needs no window: it copies our side over the merged file.
         // Trusting its exit code keeps git from asking whether the merge worked, and without a
         // backup no a.txt.orig is left behind.
         git_ok(t.repo_, {"config", "merge.tool", "keep-ours"});
         git_ok(t.repo_, {"config", "mergetool.keep-ours.cmd", "cp \"$LOCAL\" \"$MERGED\""});
         git_ok(t.repo_, {"config", "mergetool.keep-ours.trustExitCode", "true"});
         git_ok(t.repo_, {"config", "mergetool.keepBackup", "false"});
         t.conflict_on_a();
         t.stage("b.txt", "beside the conflict\n");
         ASSERT_EQ(t.call("open_merge_tool", {{"filePath", "a.txt"}}), "null");
       },
       "Cannot undo Merge tool: it changed a conflicted file."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The distance from the first element is the row's index, so the directories are repo-0,
    // repo-1 and so on, and no two rows share a path.
    build(std::string("repo-") + std::to_string(&row - rows.data()));
    row.action(*this);
    // Stops the whole test, since the undo checks mean nothing when the staging step or the action
    // did not happen.
    if (HasFatalFailure()) return;
    // Taken after the action, so the comparison shows what the undo request did, not what the
    // action did.
    const std::string before = index_and_head();
    EXPECT_EQ(call("execute_undo_action", json::object()),
              std::string("error: Git failed: ") + row.message);
    EXPECT_EQ(index_and_head(), before);
    // It stays the newest entry: asking again answers the same.
    EXPECT_EQ(call("execute_undo_action", json::object()),
              std::string("error: Git failed: ") + row.message);
  }
}

}  // namespace
}  // namespace vellumark
