/*
 * Tests the commit search and the anchored history page by calling their handlers inside this
 * process, without starting the program. SetUp makes four empty commits whose subjects differ in
 * their number and whose bodies are the same, and keeps the id of the newest in tip_. Arguments
 * are written as raw JSON text by arguments(); call_search_command() gives back either the reply
 * as JSON text or the failure as plain text. The tests check both sides, down to the wording of
 * the failures.
 */
#include "commands/history/history_search_commands.h"
#include "commands/handler_call_support.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "records/command_payload.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

CommandOutcome call_search_command(std::string_view name, const std::string& arguments) {
  return testing::call_handler(history_search_commands(), name, arguments);
}

class HistorySearchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
    // The blank line separates subject and body, so "body word" stands in the body alone.
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "--allow-empty", "-m",
                                         "commit " + std::to_string(i) + "\n\nbody word"})
                    .exit_status,
                0);
    // Takes the 40 hexadecimal digits of the id and leaves the newline behind.
    tip_ = testing::git_in(repo(), {"rev-parse", "HEAD"}).out.substr(0, 40);
  }
  // The arguments with the repository path first and then the members, in their order.
  std::string arguments(const std::string& members) const {
    // The path is escaped by dump(), while the members go in untouched, so numbers such as 2.5
    // reach the handler as typed.
    return R"({"path":)" + json(repo().string()).dump() + (members.empty() ? "" : ",") + members +
           "}";
  }
  fs::path repo() const { return work_.path(); }

  // Has to come before SetUp runs git, and the handlers share this process's environment as well.
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir work_;
  std::string tip_;
};

TEST_F(HistorySearchCommands, SearchAnswersTheMatchesAndTheSnapshot) {
  // The search text has spaces around it and a capital C, yet finds "commit 2": the outer spaces
  // are dropped and case is ignored.
  auto found =
      call_search_command("query_commit_search",
                          arguments(R"("query":"","searchQuery":"  Commit 2 ","includeBody":false,)"
                                    R"("generation":18446744073709551615,"pinnedBranches":[])"));
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found->starts_with(
      R"({"contractVersion":1,"generation":18446744073709551615,"repository":{)"))
      << *found;
  json result = json::parse(*found);
  ASSERT_EQ(result["matches"].size(), 1u);

  // The words occur only in the bodies, so all four commits match because includeBody is true.
  auto body = call_search_command(
      "query_commit_search", arguments(R"("query":"","searchQuery":"body word","includeBody":true,)"
                                       R"("generation":1,"pinnedBranches":[])"));
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(json::parse(*body)["matches"].size(), 4u);

  // A search of nothing but spaces finds no commit, not every commit, and still answers with the
  // repository's state.
  auto blank = call_search_command("query_commit_search",
                                   arguments(R"("query":"","searchQuery":"   ","includeBody":true,)"
                                             R"("generation":2,"pinnedBranches":[])"));
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_TRUE(json::parse(*blank)["matches"].empty());
  EXPECT_TRUE(json::parse(*blank).contains("repository"));
}

TEST_F(HistorySearchCommands, AnchoredAnswersThePageAroundTheTarget) {
  // HEAD~2 is "commit 1", the third from the top. The page starts at the tip and not at the
  // target, and with no limit it runs to the root, so all four commits are in it and no cursor is
  // left.
  auto page =
      call_search_command("query_anchored_commit_history",
                          arguments(R"("query":"","target":"HEAD~2","limit":null,"generation":9,)"
                                    R"("pinnedBranches":[])"));
  ASSERT_TRUE(page) << page.error();
  json result = json::parse(*page);
  EXPECT_EQ(result["generation"], 9);
  ASSERT_EQ(result["commits"].size(), 4u);
  EXPECT_EQ(result["commits"][0]["id"], tip_);
  EXPECT_TRUE(result["nextCursor"].is_null());

  // A limit of 0 is accepted and still gives one commit, with a cursor for the rest.
  auto one =
      call_search_command("query_anchored_commit_history",
                          arguments(R"("query":"","target":"HEAD~2","limit":0,"generation":9,)"
                                    R"("pinnedBranches":[])"));
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(json::parse(*one)["commits"].size(), 1u);
  EXPECT_TRUE(json::parse(*one)["nextCursor"].is_string());
}

TEST_F(HistorySearchCommands, ArgumentsAndFailuresReachTheInterfaceAsText) {
  struct Case {
    std::string command;
    std::string members;
    std::string message;  // the whole failure, or its start when it ends with "…"
  };
  // The first six cases fail while the arguments are read. The last two get further: "nowhere"
  // names no commit, so git's own message is passed on, and HEAD does exist but is not among the
  // commits left by a filter that matches none. Both leave out limit, which may be absent.
  const std::vector<Case> cases = {
      {"query_commit_search", R"("query":"","searchQuery":"x","includeBody":false,"generation":1)",
       "invalid args `pinnedBranches` for command `query_commit_search`: command "
       "query_commit_search missing required key pinnedBranches"},
      {"query_commit_search", R"("query":"","searchQuery":"x","generation":1,"pinnedBranches":[])",
       "invalid args `includeBody` for command `query_commit_search`: command "
       "query_commit_search missing required key includeBody"},
      {"query_commit_search",
       R"("query":"","searchQuery":null,"includeBody":false,"generation":1,"pinnedBranches":[])",
       "invalid args `searchQuery` for command `query_commit_search`: …"},
      {"query_commit_search",
       R"("query":"","searchQuery":"x","includeBody":false,"generation":-1,"pinnedBranches":[])",
       "invalid args `generation` for command `query_commit_search`: …"},
      {"query_anchored_commit_history",
       R"("query":"","target":"HEAD","limit":-1,"generation":1,"pinnedBranches":[])",
       "invalid args `limit` for command `query_anchored_commit_history`: …"},
      {"query_anchored_commit_history",
       R"("query":"","target":"HEAD","limit":2.5,"generation":1,"pinnedBranches":[])",
       "invalid args `limit` for command `query_anchored_commit_history`: …"},
      {"query_anchored_commit_history",
       R"("query":"","target":"nowhere","generation":1,"pinnedBranches":[])",
       "Git failed: fatal: Needed a single revision"},
      {"query_anchored_commit_history",
       R"("query":"msg:nothing-has-this","target":"HEAD","generation":1,"pinnedBranches":[])",
       "Git failed: target commit is not reachable from the current history filter"},
  };
  for (const Case& c : cases) {
    auto outcome = call_search_command(c.command, arguments(c.members));
    // Checked with ASSERT because error() may only be read when there is no value.
    ASSERT_FALSE(outcome) << c.members << " answered " << *outcome;
    // The ellipsis takes three bytes in UTF-8, so cutting three from the size removes exactly that
    // mark and leaves the start to compare.
    if (c.message.ends_with("…"))
      EXPECT_TRUE(outcome.error().starts_with(c.message.substr(0, c.message.size() - 3)))
          << outcome.error();
    else
      EXPECT_EQ(outcome.error(), c.message) << c.members;
  }
}

}  // namespace
}  // namespace vellumark
