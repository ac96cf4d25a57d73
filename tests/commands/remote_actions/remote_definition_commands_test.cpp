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
using testing::TempDir;

CommandOutcome call_definition_command(std::string_view name, const std::string& arguments) {
  return testing::call_handler(remote_commands(), name, arguments);
}

class RemoteDefinitionCommands : public testing::IsolatedGitLogTest {
 protected:
  void SetUp() override {
    IsolatedGitLogTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(testing::git_in(repo(), {"init", "-q"}).exit_status, 0);
  }
  fs::path repo() const { return work_.path(); }
  std::string config(const std::string& key) {
    return testing::git_in(repo(), {"config", "--get-all", key}).out;
  }
  json with_path(json arguments) const {
    arguments["path"] = repo().string();
    return arguments;
  }
};

TEST_F(RemoteDefinitionCommands, AddUpdateAndRemoveAnswerTheRepositoryAfterTheChange) {
  CommandOutcome added = call_definition_command(
      "add_remote", with_path({{"name", "origin"}, {"fetchUrl", "https://h.invalid/a"}}).dump());
  ASSERT_TRUE(added) << added.error();
  nlohmann::ordered_json reply = nlohmann::ordered_json::parse(*added);
  std::vector<std::string> keys;
  for (const auto& [name, value] : reply.items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"contractVersion", "repository", "output"}));
  EXPECT_EQ(reply["repository"]["remotes"][0]["name"], "origin");

  CommandOutcome updated =
      call_definition_command("update_remote", with_path({{"currentName", "origin"},
                                                          {"name", "upstream"},
                                                          {"fetchUrl", "https://h.invalid/b"},
                                                          {"pushUrl", "https://h.invalid/p"}})
                                                   .dump());
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(config("remote.upstream.url"), "https://h.invalid/b\n");
  EXPECT_EQ(config("remote.upstream.pushurl"), "https://h.invalid/p\n");

  CommandOutcome cleared =
      call_definition_command("update_remote", with_path({{"currentName", "upstream"},
                                                          {"name", "upstream"},
                                                          {"fetchUrl", "https://h.invalid/b"},
                                                          {"pushUrl", nullptr}})
                                                   .dump());
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(config("remote.upstream.pushurl"), "") << "null clears the push URL";

  CommandOutcome removed =
      call_definition_command("remove_remote", with_path({{"name", "upstream"}}).dump());
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(json::parse(*removed)["repository"]["remotes"].empty());
}

TEST_F(RemoteDefinitionCommands, ArgumentsAreReadInOrderAndRefusalsAreMessages) {
  struct Row {
    std::string command;
    json arguments;
    std::string message_start;
  };
  const std::vector<Row> rows = {
      {"add_remote", with_path({{"fetchUrl", "u"}}),
       "invalid args `name` for command `add_remote`: command add_remote missing required key "
       "name"},
      {"add_remote", with_path({{"name", 1}, {"fetchUrl", 2}}),
       "invalid args `name` for command `add_remote`: "},
      {"add_remote", with_path({{"name", "o"}, {"fetchUrl", "u"}, {"pushUrl", 3}}),
       "invalid args `pushUrl` for command `add_remote`: "},
      {"add_remote", with_path({{"name", "o"}, {"fetchUrl", "u"}, {"pushUrl", ""}}),
       "Git failed: push URL is required"},
      {"update_remote", with_path({{"name", "o"}, {"fetchUrl", "u"}}),
       "invalid args `currentName` for command `update_remote`: "},
      {"remove_remote", with_path({{"name", "-o"}}), "Git failed: invalid remote name `-o`"},
      {"remove_remote", json{{"name", "o"}}, "invalid args `path` for command `remove_remote`: "},
  };
  for (const Row& row : rows) {
    CommandOutcome reply = call_definition_command(row.command, row.arguments.dump());
    ASSERT_FALSE(reply) << row.arguments;
    EXPECT_TRUE(reply.error().starts_with(row.message_start)) << reply.error();
  }
  EXPECT_EQ(config("remote.o.url"), "");
}

}  // namespace
}  // namespace vellumark
