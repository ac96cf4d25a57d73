/*
 * Drives commit reordering, squashing and message editing through the built command-line backend,
 * on a branch of three commits. Each step takes the ids it needs from the reply to the step
 * before, because every rewrite gives the commits new ids. The tests compare both the JSON replies
 * and the resulting log, which git prints newest first. Calls share nothing but the directories on
 * disk, so the reorder session must last from one process to the next.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "git_command/git_test_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

class RecomposeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Recompose Tester"});
    git({"config", "user.email", "recompose@example.invalid"});
    for (const char* name : {"one", "two", "three"}) {
      // One file per commit, so swapping or joining the commits cannot conflict.
      testing::write_file(repo() / (std::string(name) + ".txt"), name);
      git({"add", "-A"});
      git({"commit", "-q", "-m", name});
    }
  }
  std::string git(const std::vector<std::string>& arguments) {
    return testing::git_ok(repo(), arguments);
  }
  testing::ProgramResult call(const std::string& command, const json& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

// The interface's road: a session begun, a reorder planned and executed in it, the session
// finished with the start tip; each reply in its agreed keys.
TEST_F(RecomposeCommands, ASessionFramesAReorderAndFinishesWithNull) {
  // Taken before anything is rewritten: finishing the session asks for this start tip, while HEAD
  // has moved by then.
  std::string tip = git({"rev-parse", "HEAD"});
  auto begun = call("begin_commit_reorder_session",
                    {{"path", repo().string()}, {"branch", "main"}, {"expectedTip", tip}});
  ASSERT_EQ(begun.exit_status, 0) << begun.out << begun.err;
  json session = json::parse(begun.out);
  // Compares the whole object, so a key added to the reply or left out of it fails the test just
  // as a wrong value does.
  EXPECT_EQ(session, (json{{"contractVersion", 1},
                           {"branch", "main"},
                           {"startTip", tip},
                           {"safetyRef", "refs/vellumark/rebase-backups/main"}}));
  // "After" follows the newest-first order of the log: "three" goes below "two" and so becomes its
  // parent, which turns three, two, one into two, three, one.
  auto planned = call("plan_commit_reorder", {{"path", repo().string()},
                                              {"source", "HEAD"},
                                              {"target", "HEAD~1"},
                                              {"placement", "after"}});
  ASSERT_EQ(planned.exit_status, 0) << planned.out << planned.err;
  json plan = json::parse(planned.out);
  EXPECT_EQ(plan["commits"][0]["subject"], "three");
  EXPECT_TRUE(plan["dirtyPaths"].empty());
  // Sends the ids from the plan instead of `HEAD` and `HEAD~1`, together with the head and base
  // they were planned on, so the execute works on the commits that were planned.
  auto reordered = call("execute_commit_reorder", {{"path", repo().string()},
                                                   {"source", plan["source"]},
                                                   {"target", plan["target"]},
                                                   {"placement", "after"},
                                                   {"expectedHead", plan["head"]},
                                                   {"expectedBase", plan["base"]}});
  ASSERT_EQ(reordered.exit_status, 0) << reordered.out << reordered.err;
  EXPECT_EQ(git({"log", "--format=%s"}), "two\nthree\none");
  auto finished = call(
      "finish_commit_reorder_session",
      {{"path", repo().string()}, {"safetyRef", session["safetyRef"]}, {"expectedStartTip", tip}});
  ASSERT_EQ(finished.exit_status, 0) << finished.out << finished.err;
  EXPECT_EQ(finished.out, "null\n");
  // The safety ref named when the session began is gone once it is finished, and no other ref is
  // left under the prefix.
  EXPECT_EQ(git({"for-each-ref", "refs/vellumark/"}), "");
}

TEST_F(RecomposeCommands, ASquashAndARewordAnswerWithTheRepositoryAfter) {
  // Joins the two newest commits into one that keeps the subject "three", so the branch goes from
  // three commits to two.
  auto squashed = call("squash_commits", {{"path", repo().string()},
                                          {"commits", {"HEAD", "HEAD~1"}},
                                          {"expectedHead", git({"rev-parse", "HEAD"})}});
  ASSERT_EQ(squashed.exit_status, 0) << squashed.out << squashed.err;
  EXPECT_EQ(json::parse(squashed.out)["commit"], git({"rev-parse", "HEAD"}));
  EXPECT_EQ(git({"log", "--format=%s"}), "three\none");
  // After the squash HEAD~1 is "one", the root commit. Editing it covers the case without a
  // parent, and the commit above it has to be rewritten too.
  auto planned =
      call("plan_commit_message_edit", {{"path", repo().string()}, {"commit", "HEAD~1"}});
  ASSERT_EQ(planned.exit_status, 0) << planned.out << planned.err;
  json plan = json::parse(planned.out);
  EXPECT_EQ(plan["subject"], "one");
  // The repository has no remote, so the list is empty; the reply still carries an array, not
  // null.
  EXPECT_EQ(plan["remoteRefs"], json::array());
  // The plan's ids are used because the squash has replaced the earlier ones. The empty
  // description leaves a message of the title alone.
  auto edited = call("edit_commit_message", {{"path", repo().string()},
                                             {"commit", plan["commit"]},
                                             {"expectedHead", plan["head"]},
                                             {"title", "the first"},
                                             {"description", ""}});
  ASSERT_EQ(edited.exit_status, 0) << edited.out << edited.err;
  json result = json::parse(edited.out);
  EXPECT_EQ(result["repository"]["repositoryState"], "clean");
  EXPECT_EQ(git({"log", "--format=%s"}), "three\nthe first");
}

}  // namespace
}  // namespace vellumark
