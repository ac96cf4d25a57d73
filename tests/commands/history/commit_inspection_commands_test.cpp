/*
 * Runs the commit details and compare details commands through run_vellumark_call on a small real
 * repository and checks exit status, reply and messages. SetUp makes one root commit and keeps its
 * id in root_. Each call chooses its read backend through an environment variable; details()
 * parses a successful reply, while backend_records() reads what the calls so far have left in the
 * diagnostics log under data_. Because that folder lasts for the whole test, records add up from
 * call to call.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

using nlohmann::json;
using testing::TempDir;

class CommitInspectionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    git({"init", "-q"});
    testing::write_file(work_.path() / "a.txt", "one\n");
    git({"add", "-A"});
    git({"commit", "-q", "-m", "root"});
    root_ = git({"rev-parse", "HEAD"});
    // rev-parse ends its line with a newline, which would spoil every comparison with an id from a
    // reply.
    root_.pop_back();
  }
  std::string git(const std::vector<std::string>& arguments) {
    return testing::git_ok_raw(work_.path(), arguments);
  }
  testing::ProgramResult call(const std::string& command, const json& arguments,
                              const std::string& backend = "cli") {
    testing::ProgramOptions options;
    options.environment["VELLUMARK_READ_BACKEND"] = backend;
    options.environment["VELLUMARK_GIT"] = std::nullopt;
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump(),
                                       options);
  }
  // A failed call is reported here and gives a null value, so an error message is not handed to
  // the JSON parser.
  json details(const json& arguments, const std::string& backend = "cli") {
    testing::ProgramResult result = call("query_commit_details", arguments, backend);
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    return result.exit_status == 0 ? json::parse(result.out) : json();
  }
  std::vector<std::string> backend_records() {
    return testing::diagnostics_records(data_.path() / "logs" / "app-diagnostics.log",
                                        "commit_details_read_backend");
  }
  std::string path() const { return work_.path().string(); }

  // Declared first, so it is in place before SetUp runs git.
  testing::WithoutGitVariables no_git_variables_;
  TempDir data_;
  TempDir home_;
  TempDir work_;
  std::string root_;
};

TEST_F(CommitInspectionCommands, DetailsOfARootCommitWithParentNullOrAbsent) {
  // Leaving parent out and sending null must mean the same. A root commit has nothing to be
  // compared with, so comparedParent is null and its one file counts as added.
  for (const json& arguments :
       {json{{"path", path()}, {"commit", root_}, {"generation", 0}},
        json{{"path", path()}, {"commit", root_}, {"parent", nullptr}, {"generation", 0}}}) {
    json reply = details(arguments);
    EXPECT_EQ(reply["contractVersion"], 1);
    EXPECT_EQ(reply["generation"], 0);
    EXPECT_EQ(reply["commit"]["id"], root_);
    EXPECT_TRUE(reply["commit"]["comparedParent"].is_null());
    ASSERT_EQ(reply["commit"]["files"].size(), 1u);
    EXPECT_EQ(reply["commit"]["files"][0]["status"], "A");
  }
  // 18446744073709551615 is the largest unsigned 64-bit number. It must come back digit for digit,
  // which a signed integer or a double on the way would not manage. The commit may also be given
  // as a revision such as HEAD.
  json largest =
      details({{"path", path()}, {"commit", "HEAD"}, {"generation", 18446744073709551615ull}});
  EXPECT_EQ(largest["generation"], 18446744073709551615ull);
}

TEST_F(CommitInspectionCommands, RefusalsReachTheInterfaceAsOneMessage) {
  struct Case {
    std::string command;
    json arguments;
    std::string message;
  };
  // An empty parent is refused although null is accepted above, because an empty string counts as
  // a chosen parent. The other cases are a missing key, a base that names no commit, and a folder
  // that does not exist.
  const std::vector<Case> cases = {
      {"query_commit_details",
       {{"path", path()}, {"commit", root_}, {"parent", ""}, {"generation", 1}},
       "Git failed: selected parent is not a parent of the commit"},
      {"query_commit_details",
       {{"path", path()}, {"generation", 1}},
       "invalid args `commit` for command `query_commit_details`: command query_commit_details "
       "missing required key commit"},
      {"query_compare_diff_details",
       {{"path", path()}, {"base", "nothing"}, {"target", "HEAD"}, {"generation", 1}},
       "Git failed: could not resolve commit"},
      {"query_compare_diff_details",
       {{"path", (work_.path() / "absent").string()},
        {"base", "HEAD"},
        {"target", "HEAD"},
        {"generation", 1}},
       "repository path does not exist: " + (work_.path() / "absent").string()},
  };
  for (const Case& c : cases) {
    testing::ProgramResult result = call(c.command, c.arguments);
    EXPECT_EQ(result.exit_status, 1) << c.arguments.dump();
    // The message is printed as plain text with one newline, not as a quoted JSON string; the
    // round trip through json leaves it unchanged.
    EXPECT_EQ(result.out, json(c.message).get<std::string>() + "\n") << c.arguments.dump();
  }
}

// The base is given as an id and the target as HEAD, yet both are the same commit. That is a
// successful, empty comparison, not an error.
TEST_F(CommitInspectionCommands, ComparisonOfARevisionWithItself) {
  testing::ProgramResult result =
      call("query_compare_diff_details",
           {{"path", path()}, {"base", root_}, {"target", "HEAD"}, {"generation", 4}});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  json reply = json::parse(result.out);
  EXPECT_EQ(reply["generation"], 4);
  EXPECT_EQ(reply["commit"]["files"], json::array());
  EXPECT_EQ(reply["commit"]["additions"], 0);
  // Both halves are the first seven characters of the resolved id, so the word HEAD does not
  // appear in the subject.
  EXPECT_EQ(reply["commit"]["subject"],
            "Compare diff: " + root_.substr(0, 7) + ".." + root_.substr(0, 7));
}

TEST_F(CommitInspectionCommands, OneBackendRecordPerCommandOnlyWhenLibgit2IsAllowed) {
  // Written before the first call; otherwise an empty list of records after the cli call would
  // prove nothing about that backend.
  testing::write_file(data_.path() / "app-diagnostics-enabled", "true");
  json arguments = {{"path", path()}, {"commit", root_}, {"generation", 2}};
  json through_git = details(arguments, "cli");
  EXPECT_TRUE(backend_records().empty());

  json through_library = details(arguments, "libgit2");
  std::vector<std::string> records = backend_records();
  ASSERT_EQ(records.size(), 1u);
  // The text is matched only up to elapsed_ms=, since the time after it differs from run to run.
  EXPECT_NE(records[0].find(" commit_details_read_backend backend=libgit2 scope=files_and_notes "
                            "metadata_signature_backend=cli elapsed_ms="),
            std::string::npos)
      << records[0];
  // The whole replies are compared, so the choice of backend must not show in any field.
  EXPECT_EQ(through_library, through_git);

  // Two changes of which one is an addition: libgit2 declines and git answers.
  testing::write_file(work_.path() / "a.txt", "one\ntwo\n");
  testing::write_file(work_.path() / "b.txt", "b\n");
  git({"add", "-A"});
  git({"commit", "-q", "-m", "two"});
  json mixed = details({{"path", path()}, {"commit", "HEAD"}, {"generation", 2}}, "libgit2");
  records = backend_records();
  // The first record is still in the log, so the new one is at index 1.
  ASSERT_EQ(records.size(), 2u);
  // A fallback is recorded under its own name, unlike a call that asked for cli from the start,
  // which leaves no record.
  EXPECT_NE(records[1].find("backend=cli_fallback "), std::string::npos) << records[1];
  EXPECT_EQ(mixed["commit"]["files"].size(), 2u);
}

}  // namespace
}  // namespace vellumark
