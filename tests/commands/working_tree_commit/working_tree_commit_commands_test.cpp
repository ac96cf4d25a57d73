/*
 * Runs the commit and file-patch commands through run_vellumark_call and checks the JSON reply or
 * the refusal text. Each test starts from a fresh repository whose branch main holds one commit of
 * f.txt with the lines "one" and "two". A test edits the working tree with plain writes and Git,
 * makes its call, and compares the answer with what Git itself reports. The data folder, the home
 * folder and the repository are separate temporary folders, so nothing carries over between tests.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "git_command/git_test_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using nlohmann::json;
using testing::TempDir;
using testing::write_file;

class WorkingTreeCommitCommands : public ::testing::Test {
 protected:
  // The identity goes into the repository's own config because git commit refuses to run when it
  // has no author. The branch name is given explicitly so that the host's init.defaultBranch
  // setting does not matter.
  void SetUp() override {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Command Tester"});
    git({"config", "user.email", "commands@example.invalid"});
    write_file(repo() / "f.txt", "one\ntwo\n");
    git({"add", "f.txt"});
    git({"commit", "-q", "-m", "first"});
  }
  // Takes off one trailing newline at most, so a hash from rev-parse compares equal to the bare
  // value in a reply. A failing Git command marks the test as failed but does not stop it.
  std::string git(const std::vector<std::string>& arguments) const {
    testing::ProgramResult run = testing::git_in(repo(), arguments);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run.out;
  }
  testing::ProgramResult call(const std::string& command, const json& arguments) const {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  // Holds the full set of arguments, the three switches included. A test that needs an incomplete
  // call erases a key from this object.
  json commit_arguments(const std::string& title, const std::string& description) const {
    return {{"path", repo().string()}, {"title", title}, {"description", description},
            {"amend", false},          {"sign", false},  {"skipHooks", false}};
  }
  std::filesystem::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(WorkingTreeCommitCommands, CommitAnswersTheNewHeadOrGitsRefusal) {
  write_file(repo() / "f.txt", "one\n2\n");
  git({"add", "f.txt"});
  // A pre-commit hook that exits with 1 makes Git abandon the commit. The hook's own line must
  // then reach the caller behind the "Git failed: " prefix.
  testing::write_script(repo() / ".git" / "hooks" / "pre-commit",
                        "echo 'trailing white space in f.txt'\nexit 1\n");
  auto refused = call("commit_working_tree", commit_arguments("Change two", "Body"));
  EXPECT_NE(refused.exit_status, 0);
  EXPECT_NE(refused.out.find("Git failed: trailing white space in f.txt"), std::string::npos)
      << refused.out << refused.err;

  // The refused commit leaves the index as it was, so the same call can succeed once the hook is
  // gone, without adding f.txt again.
  std::filesystem::remove(repo() / ".git" / "hooks" / "pre-commit");
  auto made = call("commit_working_tree", commit_arguments("Change two", "Body"));
  ASSERT_EQ(made.exit_status, 0) << made.out << made.err;
  json reply = json::parse(made.out);
  EXPECT_EQ(reply["contractVersion"], 1);
  EXPECT_EQ(reply["commit"], git({"rev-parse", "HEAD"}));
  EXPECT_TRUE(reply["output"].get<std::string>().find("Change two") != std::string::npos)
      << made.out;
  // The title and description are joined by one blank line. The newline left at the end is
  // expected: %B ends with the message's own newline, git log adds another, and git() removes just
  // one of them.
  EXPECT_EQ(git({"log", "-1", "--format=%B"}), "Change two\n\nBody\n");

  // A missing switch is refused by name and is not read as false, so a caller has to send
  // skipHooks even when it wants the hooks to run.
  json missing = commit_arguments("T", "");
  missing.erase("skipHooks");
  auto unread = call("commit_working_tree", missing);
  EXPECT_NE(unread.out.find("invalid args `skipHooks` for command `commit_working_tree`"),
            std::string::npos)
      << unread.out;
}

TEST_F(WorkingTreeCommitCommands, FilePatchAnswersTheWholeRecordForEitherSide) {
  write_file(repo() / "f.txt", "one\n2\n");
  // The generation is 2^64 - 1, the largest unsigned 64-bit value; going through a double would
  // turn it into 18446744073709551616. contextLines is null here and left out of the second call,
  // which still gets as far as Git's refusal, so both forms are accepted.
  auto unstaged = call("query_working_tree_file_patch", {{"path", repo().string()},
                                                         {"filePath", "f.txt"},
                                                         {"staged", false},
                                                         {"whitespace", "show"},
                                                         {"contextLines", nullptr},
                                                         {"generation", 18446744073709551615u}});
  ASSERT_EQ(unstaged.exit_status, 0) << unstaged.out << unstaged.err;
  // Compares the raw text because parsing it first would hide the order of the keys.
  EXPECT_TRUE(unstaged.out.starts_with(
      R"({"contractVersion":1,"generation":18446744073709551615,"patch":{"commit":"working-tree","parent":null,"path":"f.txt","oldPath":null,)"))
      << unstaged.out;
  json reply = json::parse(unstaged.out);
  EXPECT_EQ(reply["patch"]["lines"].back()["content"], "+2");
  EXPECT_EQ(reply["patch"]["lines"].back()["newLine"], 2);
  EXPECT_EQ(reply["patch"]["lineBlame"][0]["subject"], "first");
  EXPECT_EQ(reply["patch"]["oldContent"], "one\ntwo\n");
  EXPECT_EQ(reply["patch"]["newContent"], "one\n2\n");

  // The edit was written but never added to the index, so the staged side has nothing to show and
  // the call must fail, not answer an empty patch.
  auto staged = call("query_working_tree_file_patch", {{"path", repo().string()},
                                                       {"filePath", "f.txt"},
                                                       {"staged", true},
                                                       {"whitespace", "ignoreAll"},
                                                       {"generation", 3}});
  EXPECT_NE(staged.exit_status, 0);
  EXPECT_NE(staged.out.find("Git failed: selected file is not staged"), std::string::npos)
      << staged.out << staged.err;
}

}  // namespace
}  // namespace vellumark
