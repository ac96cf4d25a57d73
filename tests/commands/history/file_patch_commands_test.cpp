/*
 * Checks the commit patch, compare patch and line blame commands through run_vellumark_call on a
 * real repository. SetUp makes two commits in which the second line of f.txt goes from "two" to
 * "2", and keeps the id of the newer one in head_ to compare with replies to requests for HEAD.
 * The commit patch tests start from the valid set in commit_patch_arguments() and change, add or
 * erase one key at a time. Error texts are looked for in the program's standard output.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;
using testing::write_file;

class FilePatchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
    write_file(repo() / "f.txt", "one\ntwo\n");
    commit("first");
    write_file(repo() / "f.txt", "one\n2\n");
    commit("second");
    head_ = testing::git_in(repo(), {"rev-parse", "HEAD"}).out;
    head_.pop_back();
  }

  // Returns void because the ASSERT macros need that; it stages everything in the folder before it
  // commits.
  void commit(const std::string& message) {
    ASSERT_EQ(testing::git_in(repo(), {"add", "-A"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "-m", message}).exit_status, 0);
  }

  testing::ProgramResult call(const std::string& command, json arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  // Leaves out parent and contextLines, so a test that needs them adds them itself. Each call
  // builds a fresh object, and changes do not leak between cases.
  json commit_patch_arguments() {
    return {{"path", repo().string()},
            {"commit", "HEAD"},
            {"filePath", "f.txt"},
            {"whitespace", "show"},
            {"generation", 7}};
  }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
  std::string head_;
};

TEST_F(FilePatchCommands, CommitPatchAnswersTheWholeRecord) {
  // The two ends of the unsigned 64-bit range. They are kept as text so that the same digits can
  // be searched for in the raw reply.
  for (std::string generation : {"0", "18446744073709551615"}) {
    json arguments = commit_patch_arguments();
    arguments["generation"] = json::parse(generation);
    // No parent is chosen here, and the old content below shows that the patch is made against the
    // first commit.
    arguments["parent"] = nullptr;
    auto result = call("query_commit_file_patch", arguments);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    // Compared as raw text because a parsed json object sorts its keys and would hide their order.
    // The text stops at the opening quote of the parent's id, which is not checked.
    EXPECT_TRUE(result.out.starts_with(R"({"contractVersion":1,"generation":)" + generation +
                                       R"(,"patch":{"commit":")" + head_ + R"(","parent":")"))
        << result.out;
    json reply = json::parse(result.out);
    EXPECT_EQ(reply["patch"]["oldContent"], "one\ntwo\n");
    EXPECT_EQ(reply["patch"]["newContent"], "one\n2\n");
    // The removed line's blame is the blame column's to ask for.
    EXPECT_EQ(reply["patch"]["lineBlame"], json::array());
    // The content keeps its leading sign and newLine counts from 1, so the changed second line is
    // "+2" at 2.
    EXPECT_EQ(reply["patch"]["lines"].back()["content"], "+2");
    EXPECT_EQ(reply["patch"]["lines"].back()["newLine"], 2);
  }
}

TEST_F(FilePatchCommands, ArgumentsThatCannotBeReadFailBeforeAnythingRuns) {
  struct Case {
    std::string key;
    json value;
    std::string message;
  };
  // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can hold, and -1
  // is just below its range. Only the start of each message is given, so the reason that follows
  // it is left open.
  const std::vector<Case> cases = {
      {"whitespace", "tabs", "invalid args `whitespace` for command `query_commit_file_patch`: "},
      {"contextLines", 4294967296u,
       "invalid args `contextLines` for command `query_commit_file_patch`: "},
      {"contextLines", -1, "invalid args `contextLines` for command `query_commit_file_patch`: "},
  };
  for (const Case& c : cases) {
    json arguments = commit_patch_arguments();
    arguments[c.key] = c.value;
    auto result = call("query_commit_file_patch", arguments);
    EXPECT_NE(result.exit_status, 0) << c.key;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out << result.err;
  }
  json arguments = commit_patch_arguments();
  // Unlike contextLines, which the other calls leave out without trouble, whitespace has no
  // default.
  arguments.erase("whitespace");
  auto missing = call("query_commit_file_patch", arguments);
  EXPECT_NE(missing.out.find("invalid args `whitespace` for command `query_commit_file_patch`: "
                             "command query_commit_file_patch missing required key whitespace"),
            std::string::npos)
      << missing.out << missing.err;
}

TEST_F(FilePatchCommands, EmptyParentIsAPresentValue) {
  json arguments = commit_patch_arguments();
  // Null is accepted in the first test, but an empty string is taken as a parent that was named
  // and does not match.
  arguments["parent"] = "";
  auto result = call("query_commit_file_patch", arguments);
  EXPECT_NE(result.exit_status, 0);
  EXPECT_NE(result.out.find("Git failed: selected parent is not a parent of the commit"),
            std::string::npos)
      << result.out << result.err;
}

TEST_F(FilePatchCommands, ComparePatchAndLineBlame) {
  // A null oldPath is accepted, and so is a context far larger than the two-line file. The commit
  // in the reply is the target's id, not the base's.
  auto compare = call("query_compare_file_patch", {{"path", repo().string()},
                                                   {"base", "HEAD~1"},
                                                   {"target", "HEAD"},
                                                   {"filePath", "f.txt"},
                                                   {"oldPath", nullptr},
                                                   {"whitespace", "ignoreAll"},
                                                   {"contextLines", 200000},
                                                   {"generation", 3}});
  ASSERT_EQ(compare.exit_status, 0) << compare.out << compare.err;
  EXPECT_EQ(json::parse(compare.out)["patch"]["commit"], head_);

  json blame = {{"path", repo().string()}, {"revision", "HEAD"}, {"filePath", "f.txt"},
                {"startLine", 1},          {"endLine", 2},       {"generation", 5}};
  auto blamed = call("query_line_blame", blame);
  ASSERT_EQ(blamed.exit_status, 0) << blamed.out << blamed.err;
  json reply = json::parse(blamed.out);
  EXPECT_EQ(reply["revision"], head_);
  EXPECT_EQ(reply["lines"].size(), 2u);
  EXPECT_EQ(reply["lines"][1]["subject"], "second");

  for (auto [start, end] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2002}, {3, 2}}) {
    blame["startLine"] = start;
    blame["endLine"] = end;
    auto refused = call("query_line_blame", blame);
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_NE(refused.out.find("Git failed: invalid blame line range"), std::string::npos)
        << refused.out << refused.err;
  }
}

}  // namespace
}  // namespace vellumark
