/*
 * Runs the working tree status and file tree commands through the built vellumark-call program and
 * checks the text it prints. The fixture commits a small repository, a test changes files in it,
 * and the call helpers turn arguments into a JSON request for a separate process. Where the exact
 * form of a reply matters it is compared as text, elsewhere as parsed JSON. Requests that cannot
 * be served are checked by exit status and the start of their message.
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

// Data, home and repository are three separate folders, so whatever the program writes for itself
// cannot turn up as an untracked file in the status under test.
class WorkingTreeStatusCommand : public ::testing::Test {
 protected:
  // The ignore rule is committed along with kept.txt, so a test starts with no changes at all. A
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
    write_file(repo() / ".gitignore", "*.log\n");
    write_file(repo() / "kept.txt", "k\n");
    ASSERT_EQ(testing::git_in(repo(), {"add", "-A"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "-m", "one"}).exit_status, 0);
  }

  testing::ProgramResult call(const std::string& arguments,
                              const std::string& command = "query_working_tree_status") {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments);
  }
  // The generation is spliced in as raw digits and not as a C++ number, so the request carries
  // exactly the text the reply is later compared with. The path goes through json, which quotes
  // and escapes it.
  testing::ProgramResult status_of(const fs::path& path, const std::string& generation) {
    return call(R"({"path":)" + json(path.string()).dump() + R"(,"generation":)" + generation +
                "}");
  }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(WorkingTreeStatusCommand, CleanTreeEchoesTheGeneration) {
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. A double would round it
  // to 2^64, so comparing the digits as text shows that no precision was lost on the way.
  for (std::string generation : {"0", "18446744073709551615", "18446744073709551615"}) {
    auto result = status_of(repo(), generation);
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_TRUE(result.out.starts_with(R"({"contractVersion":1,"generation":)" + generation +
                                       R"(,"repository":{)"))
        << result.out;
    EXPECT_TRUE(result.out.ends_with(R"(,"entries":[],"countsPending":false})"
                                     "\n"))
        << result.out;
    json reply = json::parse(result.out);
    EXPECT_EQ(reply["repository"]["isBare"], false);
  }
}

TEST_F(WorkingTreeStatusCommand, UntrackedFilesShowAndIgnoredOnesDoNot) {
  write_file(repo() / "debug.log", "l\n");
  write_file(repo() / "two.txt", "first\nsecond");
  write_file(repo() / "kept.txt", "k\nmore\n");
  auto result = status_of(repo(), "7");
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  // ordered_json keeps the keys in the order the program printed them, which the exact comparison
  // of the first entry's dump relies on; plain json would sort them.
  nlohmann::ordered_json entries = nlohmann::ordered_json::parse(result.out)["entries"];
  ASSERT_EQ(entries.size(), 2u) << result.out;
  // kept.txt went from "k" to "k" and "more", hence one unstaged addition and no deletion. The
  // staged counts are null, not 0, because nothing of it is in the index.
  EXPECT_EQ(
      entries[0].dump(),
      R"({"path":"kept.txt","oldPath":null,"indexStatus":null,"worktreeStatus":"M","staged":false,"unstaged":true,"untracked":false,"conflicted":false,"ignored":false,"submodule":false,"stagedAdditions":null,"stagedDeletions":null,"unstagedAdditions":1,"unstagedDeletions":0})");
  EXPECT_EQ(entries[1]["path"], "two.txt");
  EXPECT_EQ(entries[1]["untracked"], true);
  // "first\nsecond" has no final newline, yet its last line counts, which gives 2.
  EXPECT_EQ(entries[1]["unstagedAdditions"], 2);
  EXPECT_EQ(entries[1]["unstagedDeletions"], 0);
}

TEST_F(WorkingTreeStatusCommand, RefusalsReachTheInterfaceAsMessages) {
  TempDir bare;
  ASSERT_EQ(testing::git_in(bare.path(), {"init", "-q", "--bare"}).exit_status, 0);
  TempDir plain;
  struct Refusal {
    std::string arguments;
    std::string message_start;
  };
  // The first two requests are well formed but name unsuitable folders. The others fail on an
  // argument: a missing and a negative generation get the same message, and a null path is refused
  // like a wrong one.
  const std::vector<Refusal> refusals = {
      {R"({"path":)" + json(bare.path().string()).dump() + R"(,"generation":3})",
       "Git failed: bare repositories do not have a working tree"},
      {R"({"path":)" + json(plain.path().string()).dump() + R"(,"generation":3})",
       "path is not a Git repository: "},
      {R"({"path":)" + json(repo().string()).dump() + "}", "invalid args `generation`"},
      {R"({"path":)" + json(repo().string()).dump() + R"(,"generation":-1})",
       "invalid args `generation`"},
      {R"({"path":null,"generation":1})", "invalid args `path`"},
  };
  for (const Refusal& refusal : refusals) {
    auto result = call(refusal.arguments);
    EXPECT_EQ(result.exit_status, 1) << refusal.arguments;
    // The message is expected on standard output, and just its start is compared, since the rest
    // may hold a temporary path.
    EXPECT_TRUE(result.out.starts_with(refusal.message_start)) << result.out;
  }
}

TEST_F(WorkingTreeStatusCommand, FileTreeListsEveryFileOnce) {
  write_file(repo() / "debug.log", "l\n");
  write_file(repo() / "kept.txt", "changed\n");
  auto result = call(R"({"path":)" + json(repo().string()).dump() + R"(,"generation":5})",
                     "query_repository_file_tree");
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_TRUE(result.out.starts_with(R"({"contractVersion":1,"generation":5,"repository":{)"))
      << result.out;
  // Unlike the status, the tree lists ignored and unchanged files too, ordered by path.
  EXPECT_TRUE(result.out.ends_with(
      R"("entries":[{"path":".gitignore","state":"clean"},{"path":"debug.log","state":"ignored"},)"
      R"({"path":"kept.txt","state":"modified"}]})"
      "\n"))
      << result.out;
}

}  // namespace
}  // namespace vellumark
