#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "commands/remote_actions/remote_commands.h"
#include "git_command/git_test_support.h"
#include "remote_actions/remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::git_ok;
using testing::RemoteFixture;
using Strings = std::vector<std::string>;

CommandOutcome call_push_command(std::string_view name, const json& arguments) {
  return testing::call_handler(remote_push_commands(), name, arguments.dump());
}

Strings keys_of(const ordered_json& object) {
  Strings keys;
  for (const auto& [name, value] : object.items()) keys.push_back(name);
  return keys;
}

class RemotePushCommands : public testing::IsolatedGitLogTest {
 protected:
  json with_path(json arguments) const {
    arguments["path"] = repo().string();
    return arguments;
  }
  fs::path repo() const { return fixture_.repo(); }

  RemoteFixture fixture_{work_.path()};
};

// Each plan comes back as its command's argument exactly as it was answered.
TEST_F(RemotePushCommands, PlansTravelBackAsTheirArguments) {
  std::string root = fixture_.commit_of(repo(), "main");
  std::string first = git_ok(repo(), {"commit-tree", "-p", root, "-m", "first", root + "^{tree}"});
  git_ok(repo(), {"update-ref", "refs/heads/top", first});
  git_ok(repo(), {"push", "-q", "origin", "top"});
  std::string rebased =
      git_ok(repo(), {"commit-tree", "-p", root, "-m", "rebased", root + "^{tree}"});
  git_ok(repo(), {"update-ref", "refs/heads/top", rebased});

  CommandOutcome planned =
      call_push_command("plan_stack_push", with_path({{"branch", "top"}, {"remote", "origin"}}));
  ASSERT_TRUE(planned) << planned.error();
  ordered_json plan = ordered_json::parse(*planned);
  EXPECT_EQ(keys_of(plan), (Strings{"contractVersion", "branch", "remote", "pushUrl", "rootBranch",
                                    "rootTarget", "branches"}));
  EXPECT_EQ(keys_of(plan["branches"][0]), (Strings{"branch", "head", "remoteTarget"}));

  json lacking = json::parse(*planned);
  lacking.erase("rootTarget");
  CommandOutcome refused =
      call_push_command("execute_stack_push", with_path({{"expected", lacking}}));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("invalid args `expected` for command `execute_stack_push`"),
            std::string::npos);
  EXPECT_NE(refused.error().find("rootTarget"), std::string::npos) << refused.error();
  json version = json::parse(*planned);
  version["contractVersion"] = 2;
  refused = call_push_command("execute_stack_push", with_path({{"expected", version}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Git failed: The stack, remote targets, or push destination changed. Review the stack "
            "push again.");
  CommandOutcome pushed =
      call_push_command("execute_stack_push", with_path({{"expected", json::parse(*planned)}}));
  ASSERT_TRUE(pushed) << pushed.error();
  EXPECT_EQ(fixture_.commit_of(fixture_.origin(), "refs/heads/top"), rebased);

  for (const char* tag : {"v1", "v2"}) git_ok(repo(), {"tag", tag, rebased});
  CommandOutcome tags = call_push_command("query_tags_on_commit", with_path({{"commit", rebased}}));
  ASSERT_TRUE(tags) << tags.error();
  EXPECT_EQ(keys_of(ordered_json::parse(*tags)), (Strings{"contractVersion", "commit", "tags"}));
  CommandOutcome tagged = call_push_command(
      "push_tags_on_commit", with_path({{"expected", json::parse(*tags)}, {"remote", "origin"}}));
  ASSERT_TRUE(tagged) << tagged.error();
  ordered_json result = ordered_json::parse(*tagged);
  EXPECT_EQ(keys_of(result),
            (Strings{"contractVersion", "repository", "output", "pushedTags", "skippedTags"}));
  EXPECT_EQ(result["pushedTags"], 2);
}

TEST_F(RemotePushCommands, ArgumentsAreReadBeforeAnyWork) {
  struct Row {
    std::string command;
    json arguments;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"push_workflow_branch",
       {{"branch", "main"}, {"remote", "origin"}, {"expectedHead", nullptr}},
       "invalid args `expectedHead` for command `push_workflow_branch`: invalid type: null, "
       "expected a string"},
      {"push_scoped_tags",
       {{"mode", "Recent"}, {"remote", "origin"}},
       "invalid args `mode` for command `push_scoped_tags`: unknown variant `Recent`, expected "
       "`recent`"},
      {"query_changed_upstream_tags",
       {{"names", json::array()}},
       "Git failed: Expected between 1 and 1,000 rejected tags."},
      {"reconcile_upstream_tags",
       {{"plan",
         {{"contractVersion", 2},
          {"remote", "origin"},
          {"fetchUrl", "x"},
          {"tags", {{{"name", "main"}, {"localTarget", "a"}, {"remoteTarget", "b"}}}}}}},
       "Git failed: A rejected tag is invalid or no longer exists locally. Fetch again before "
       "reconciling."},
      {"push_tag",
       {{"tag", "main"}, {"remote", nullptr}},
       "Git failed: local tag `main` does not exist"},
      {"query_tags_on_commit", {{"commit", "abc1234"}}, "Git failed: a full commit ID is required"},
  };
  for (const Row& row : rows) {
    CommandOutcome answer = call_push_command(row.command, with_path(row.arguments));
    ASSERT_FALSE(answer) << row.command;
    EXPECT_EQ(answer.error(), row.answer) << row.command;
  }
  CommandOutcome none = call_push_command("plan_workflow_branch_push",
                                          with_path({{"branch", "nowhere"}, {"remote", "origin"}}));
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, "null");
}

}  // namespace
}  // namespace vellumark
