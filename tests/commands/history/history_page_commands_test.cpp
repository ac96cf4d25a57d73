/*
 * Checks query_commit_history through run_vellumark_call on a repository of three empty commits:
 * paging, key order, refused arguments and a history that changes between two pages. A test writes
 * the arguments as JSON text with arguments(), passes them to call() and reads the printed reply.
 * To get a further page it takes nextCursor from one reply and sends it back in the next request,
 * with the same query and an unchanged history, or the request is refused.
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

class CommitHistoryCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
    // The commits hold no files, hence --allow-empty. Their subjects run from "commit 0", the
    // root, to "commit 2", the newest.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(testing::git_in(
                    repo(), {"commit", "-q", "--allow-empty", "-m", "commit " + std::to_string(i)})
                    .exit_status,
                0);
    }
  }

  testing::ProgramResult call(const std::string& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), "query_commit_history",
                                       arguments);
  }
  // The arguments with the repository path and the given members.
  std::string arguments(const std::string& members) const {
    // dump() quotes and escapes the path, and the comma is left out when there are no members, as
    // a trailing one is not valid JSON. The members are pasted in as written, so a test can send
    // forms such as 1e3 exactly.
    return R"({"path":)" + json(repo().string()).dump() + (members.empty() ? "" : ",") + members +
           "}";
  }
  fs::path repo() const { return work_.path(); }

  TempDir data_;
  TempDir home_;
  TempDir work_;
};

TEST_F(CommitHistoryCommand, PagesThroughTheCursor) {
  auto first = call(arguments(
      R"("query":"","cursor":null,"limit":2,"generation":18446744073709551615,"pinnedBranches":[])"));
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  // Compared as text, so the largest unsigned 64-bit number has to keep all its digits.
  EXPECT_TRUE(first.out.starts_with(
      R"({"contractVersion":1,"generation":18446744073709551615,"repository":{)"))
      << first.out;
  json page = json::parse(first.out);
  ASSERT_EQ(page["commits"].size(), 2u);
  EXPECT_EQ(page["commits"][0]["subject"], "commit 2");
  ASSERT_TRUE(page["nextCursor"].is_string());
  // The cursor travels as a string whose text is itself JSON.
  json cursor = json::parse(page["nextCursor"].get<std::string>());
  // The offset counts the commits already handed out, two after a first page with a limit of 2.
  EXPECT_EQ(cursor["offset"], 2);

  // dump() quotes the cursor and escapes the quotes inside it, since its text is JSON within a
  // JSON string. The generation differs from the first call's, so a cursor is not bound to it.
  auto second = call(arguments(R"("query":"","cursor":)" + page["nextCursor"].dump() +
                               R"(,"limit":2,"generation":4,"pinnedBranches":[])"));
  ASSERT_EQ(second.exit_status, 0) << second.out << second.err;
  json last = json::parse(second.out);
  // Three commits less the two already shown leave "commit 0". As the root it has no parents or
  // parent lanes, and no branch points at it.
  ASSERT_EQ(last["commits"].size(), 1u);
  EXPECT_EQ(last["commits"][0]["subject"], "commit 0");
  EXPECT_EQ(last["commits"][0]["parents"], json::array());
  EXPECT_EQ(last["commits"][0]["parentLanes"], json::array());
  EXPECT_EQ(last["commits"][0]["references"], json::array());
  EXPECT_TRUE(last["nextCursor"].is_null());
  EXPECT_EQ(last["generation"], 4);
}

TEST_F(CommitHistoryCommand, CommitRecordsHaveTheirKeysInOrder) {
  auto result = call(arguments(R"("query":"","generation":1,"pinnedBranches":[])"));
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  // ordered_json keeps the keys as they were printed; plain json would sort them and the
  // comparison would say nothing about order.
  nlohmann::ordered_json page = nlohmann::ordered_json::parse(result.out);
  std::vector<std::string> page_keys;
  for (auto& [key, value] : page.items()) page_keys.push_back(key);
  EXPECT_EQ(page_keys, (std::vector<std::string>{"contractVersion", "generation", "repository",
                                                 "commits", "nextCursor"}));
  std::vector<std::string> commit_keys;
  for (auto& [key, value] : page["commits"][0].items()) commit_keys.push_back(key);
  EXPECT_EQ(commit_keys, (std::vector<std::string>{
                             "id", "shortId", "subject", "body", "authorName", "authorEmail",
                             "authoredAt", "parents", "references", "lane", "parentLanes",
                             "passingLanes", "laneCount", "additions", "deletions"}));
  std::vector<std::string> reference_keys;
  // The newest commit carries the branch, so its first reference is there to be inspected.
  for (auto& [key, value] : page["commits"][0]["references"][0].items())
    reference_keys.push_back(key);
  EXPECT_EQ(reference_keys, (std::vector<std::string>{"kind", "name", "local", "remoteNames",
                                                      "upstream", "ahead", "behind"}));
  EXPECT_EQ(page["commits"][0]["references"][0]["kind"], "branch");
  // SetUp names no branch, so this needs git init to start on main.
  EXPECT_EQ(page["commits"][0]["references"][0]["name"], "main");
  EXPECT_EQ(page["commits"].size(), 3u);
  // No limit was sent, and all three commits fit on one page, so there is nothing to continue
  // from.
  EXPECT_TRUE(page["nextCursor"].is_null());
}

TEST_F(CommitHistoryCommand, RefusalsReachTheInterfaceAsMessages) {
  TempDir plain;
  auto first = call(arguments(R"("query":"","limit":1,"generation":1,"pinnedBranches":[])"));
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  // dump() leaves the surrounding quotes on, so the cursor can be pasted into a request as it is.
  std::string cursor = json::parse(first.out)["nextCursor"].dump();
  struct Refusal {
    std::string arguments;
    std::string message;  // the whole message, or its start when `prefix_only`
    bool prefix_only = false;
  };
  // A list that is null is refused just like one that is missing. 1e3 is refused although it
  // equals 1000, because a limit must be written as an integer. An empty cursor is a broken
  // cursor, whereas null means the first page. A sound cursor sent with another query is treated
  // as if the history had changed.
  const std::vector<Refusal> refusals = {
      {arguments(R"("query":"","generation":1)"),
       "invalid args `pinnedBranches` for command `query_commit_history`: command "
       "query_commit_history missing required key pinnedBranches"},
      {arguments(R"("query":"","generation":1,"pinnedBranches":null)"),
       "invalid args `pinnedBranches`", true},
      {arguments(R"("query":"","limit":-1,"generation":1,"pinnedBranches":[])"),
       "invalid args `limit`", true},
      {arguments(R"("query":"","limit":2.5,"generation":1,"pinnedBranches":[])"),
       "invalid args `limit`", true},
      {arguments(R"("query":"","limit":1e3,"generation":1,"pinnedBranches":[])"),
       "invalid args `limit`", true},
      {arguments(R"("query":"","generation":-1,"pinnedBranches":[])"), "invalid args `generation`",
       true},
      {arguments(R"("query":null,"generation":1,"pinnedBranches":[])"), "invalid args `query`",
       true},
      {arguments(R"("query":"","cursor":"","generation":1,"pinnedBranches":[])"),
       "Git failed: commit history cursor is invalid"},
      {arguments(R"("query":"","cursor":"not json","generation":1,"pinnedBranches":[])"),
       "Git failed: commit history cursor is invalid"},
      {arguments(R"("query":"main","cursor":)" + cursor + R"(,"generation":1,"pinnedBranches":[])"),
       "Git failed: commit history changed; reload from the first page"},
      {R"({"path":)" + json(plain.path().string()).dump() +
           R"(,"query":"","generation":1,"pinnedBranches":[]})",
       "path is not a Git repository: ", true},
  };
  for (const Refusal& refusal : refusals) {
    auto result = call(refusal.arguments);
    EXPECT_EQ(result.exit_status, 1) << refusal.arguments;
    // The final newline is removed so that a whole message can be compared for equality.
    std::string message = result.out;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (refusal.prefix_only) {
      EXPECT_TRUE(message.starts_with(refusal.message)) << message;
    } else {
      EXPECT_EQ(message, refusal.message) << refusal.arguments;
    }
  }
}

TEST_F(CommitHistoryCommand, ARootThatMovedBetweenPagesIsReported) {
  auto first = call(arguments(R"("query":"","limit":1,"generation":1,"pinnedBranches":[])"));
  ASSERT_EQ(first.exit_status, 0) << first.out << first.err;
  std::string cursor = json::parse(first.out)["nextCursor"].dump();
  // The cursor was taken when the order was 2, 1, 0. With a new commit on top, offset 1 would
  // point at "commit 2" again instead of "commit 1", so the page is refused and not answered with
  // a repeated row.
  ASSERT_EQ(testing::git_in(repo(), {"commit", "-q", "--allow-empty", "-m", "new"}).exit_status, 0);
  auto moved = call(arguments(R"("query":"","cursor":)" + cursor +
                              R"(,"limit":1,"generation":1,"pinnedBranches":[])"));
  EXPECT_EQ(moved.exit_status, 1);
  EXPECT_EQ(moved.out, "Git failed: commit history changed; reload from the first page\n");
}

}  // namespace
}  // namespace vellumark
