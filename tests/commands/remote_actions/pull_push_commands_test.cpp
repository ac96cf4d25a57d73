#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "commands/remote_actions/remote_commands.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "records/command_payload.h"
#include "remote_actions/remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::git_ok;
using testing::RemoteFixture;

CommandOutcome call_remote_command(std::string_view name, const json& arguments) {
  return testing::call_handler(remote_commands(), name, arguments.dump());
}

class PullPushCommands : public testing::IsolatedGitLogTest {
 protected:
  json with_path(json arguments) const {
    arguments["path"] = repo().string();
    return arguments;
  }
  fs::path repo() const { return fixture_.repo(); }
  std::string head() { return fixture_.commit_of(repo(), "HEAD"); }

  RemoteFixture fixture_{work_.path()};
};

TEST_F(PullPushCommands, PlansAnswerTheirRecordsKeyByKey) {
  CommandOutcome pull = call_remote_command("plan_pull", with_path(json::object()));
  ASSERT_TRUE(pull) << pull.error();
  nlohmann::ordered_json pull_plan = nlohmann::ordered_json::parse(*pull);
  std::vector<std::string> keys;
  for (const auto& [name, value] : pull_plan.items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"contractVersion", "branch", "remote", "remoteBranch",
                                            "upstream", "head", "upstreamTarget", "localAhead",
                                            "remoteAhead", "dirtyPaths"}));
  EXPECT_EQ(pull_plan["upstream"], "origin/main");

  git_ok(repo(), {"switch", "-q", "-c", "topic"});
  git_ok(repo(), {"remote", "remove", "backup"});
  CommandOutcome push = call_remote_command("plan_push", with_path(json::object()));
  ASSERT_TRUE(push) << push.error();
  nlohmann::ordered_json push_plan = nlohmann::ordered_json::parse(*push);
  keys.clear();
  for (const auto& [name, value] : push_plan.items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"contractVersion", "branch", "remote", "remoteBranch",
                                            "upstream", "head", "upstreamTarget", "localAhead",
                                            "remoteAhead", "willSetUpstream",
                                            "forceWithLeaseAvailable"}));
  EXPECT_TRUE(push_plan["upstream"].is_null());
  EXPECT_TRUE(push_plan["upstreamTarget"].is_null());
  EXPECT_EQ(push_plan["willSetUpstream"], true);

  // Absent and null optional keys both mean "none": the plan's nulls go back as they came.
  for (const json& arguments : {json{{"expectedHead", head()}, {"mode", "normal"}},
                                json{{"expectedHead", head()},
                                     {"expectedUpstream", nullptr},
                                     {"expectedUpstreamTarget", nullptr},
                                     {"mode", "normal"}}}) {
    git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "more"});
    json sent = arguments;
    sent["expectedHead"] = head();
    CommandOutcome pushed = call_remote_command("execute_push", with_path(sent));
    ASSERT_TRUE(pushed) << pushed.error();
    git_ok(repo(), {"branch", "--unset-upstream"});
    git_ok(repo(), {"update-ref", "-d", "refs/remotes/origin/topic"});
  }
}

TEST_F(PullPushCommands, ArgumentsAreReadInOrderBeforeAnyWork) {
  struct Row {
    std::string command;
    json arguments;
    std::string message;
  };
  const std::string h = std::string(40, 'a');
  const std::vector<Row> rows = {
      {"execute_pull", with_path({{"expectedHead", h}}),
       "invalid args `expectedUpstream` for command `execute_pull`: command execute_pull missing "
       "required key expectedUpstream"},
      {"execute_pull", with_path({{"expectedHead", h}, {"expectedUpstream", nullptr}}),
       "invalid args `expectedUpstream` for command `execute_pull`: invalid type: null, expected "
       "a string"},
      {"execute_pull", with_path({{"expectedHead", 7}, {"expectedUpstream", 8}}),
       "invalid args `expectedHead` for command `execute_pull`: invalid type: integer `7`, "
       "expected a string"},
      {"execute_push", with_path({{"expectedHead", h}, {"mode", "ForceWithLease"}}),
       "invalid args `mode` for command `execute_push`: unknown variant `ForceWithLease`, expected "
       "`normal` or `forceWithLease`"},
      {"execute_push", with_path({{"expectedHead", h}}),
       "invalid args `mode` for command `execute_push`: command execute_push missing required key "
       "mode"},
      {"execute_push", with_path({{"expectedHead", h}, {"mode", true}}),
       "invalid args `mode` for command `execute_push`: invalid type: boolean `true`, expected "
       "string or map"},
      {"pull_local_branch", with_path({{"branch", "main"}}),
       "invalid args `expectedUpstream` for command `pull_local_branch`: command pull_local_branch "
       "missing required key expectedUpstream"},
      {"push_branch", json{{"branch", 1}},
       "invalid args `path` for command `push_branch`: command push_branch missing required key "
       "path"},
  };
  for (const Row& row : rows) {
    CommandOutcome reply = call_remote_command(row.command, row.arguments);
    ASSERT_FALSE(reply) << row.arguments;
    EXPECT_EQ(reply.error(), row.message) << row.arguments;
  }
  EXPECT_TRUE(read_git_operation_log(fs::canonical(repo())).empty());
}

TEST_F(PullPushCommands, TheCredentialParagraphFollowsAnHttpsAuthenticationFailureOnly) {
  // A git that fails the way an HTTPS remote refusing the credential does, once per scheme.
  testing::TempDir fake;
  struct Row {
    std::string url;
    bool paragraph;
  };
  const std::vector<Row> rows = {
      {"https://user:secret@example.invalid/repo.git", true},
      {"ssh://git@example.invalid/repo.git", false},
  };
  git_ok(repo(), {"commit", "-q", "--allow-empty", "-m", "to push"});
  for (const Row& row : rows) {
    git_ok(repo(), {"remote", "set-url", "origin", row.url});
    std::string fault = "fatal: AUTHENTICATION FAILED for '" + row.url + "'";
    testing::write_script(work_ / "fault-git",
                          "for a in \"$@\"; do [ \"$a\" = push ] && { echo \"" + fault +
                              "\" >&2; exit 128; }; done\nexec git \"$@\"\n");
    testing::ScopedEnvironment git("VELLUMARK_GIT", (work_ / "fault-git").string());
    CommandOutcome reply =
        call_remote_command("push_branch", with_path({{"branch", "main"}, {"remote", "origin"}}));
    ASSERT_FALSE(reply) << row.url;
    EXPECT_EQ(reply.error().find("secret"), std::string::npos) << reply.error();
    std::size_t first = reply.error().find("HTTPS credential check:");
    EXPECT_EQ(first != std::string::npos, row.paragraph) << reply.error();
    if (first != std::string::npos) {
      EXPECT_EQ(reply.error().find("HTTPS credential check:", first + 1), std::string::npos)
          << "once";
    }
  }
  for (const GitOperationLogEntry& entry : read_git_operation_log(fs::canonical(repo()))) {
    EXPECT_EQ(entry.output.find("secret"), std::string::npos) << entry.output;
  }
}

}  // namespace
}  // namespace vellumark
