#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/handler_call_support.h"
#include "commands/remote_actions/remote_commands.h"
#include "commands/vellumark_call_support.h"
#include "git_command/git_operation_registry.h"
#include "git_command/git_test_support.h"
#include "git_command/operation_log.h"
#include "records/command_payload.h"
#include "remote_actions/remote_fixture.h"
#include "support/run_program.h"

namespace vellumark {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;
using testing::git_ok;
using testing::RemoteFixture;
using testing::TempDir;

CommandOutcome call(const std::string& arguments) {
  return testing::call_handler(remote_commands(), "fetch_all_remotes", arguments);
}

class FetchAllRemotesCommand : public testing::IsolatedGitLogTest {
 protected:
  std::string with_path(json arguments) const {
    arguments["path"] = repo().string();
    return arguments.dump();
  }
  fs::path repo() const { return fixture_.repo(); }
  fs::path key() const { return fs::canonical(repo()); }

  RemoteFixture fixture_{work_.path()};
};

TEST_F(FetchAllRemotesCommand, AbsentAndNullArgumentsTakeTheirDefaults) {
  struct Row {
    json arguments;
    std::string command;
    bool automatic;
  };
  const std::vector<Row> rows = {
      {json::object(), "git fetch --progress --all --prune", false},
      {{{"automatic", nullptr}, {"prune", nullptr}, {"tags", nullptr}},
       "git fetch --progress --all --prune",
       false},
      {{{"automatic", true}, {"prune", false}, {"tags", "none"}},
       "git fetch --progress --all --upload-pack=git-upload-pack --no-tags",
       true},
      {{{"prune", true}, {"tags", "all"}}, "git fetch --progress --all --prune --tags", false},
  };
  for (const Row& row : rows) {
    CommandOutcome reply = call(with_path(row.arguments));
    ASSERT_TRUE(reply) << reply.error();
    auto entries = read_git_operation_log(key());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().command, row.command) << row.arguments;
    EXPECT_EQ(entries.back().automatic, row.automatic) << row.arguments;
  }
}

TEST_F(FetchAllRemotesCommand, RepliesWithTheRepositoryAfterTheFetch) {
  fixture_.advance_origin({"behind"});
  CommandOutcome reply = call(with_path(json::object()));
  ASSERT_TRUE(reply) << reply.error();
  nlohmann::ordered_json result = nlohmann::ordered_json::parse(*reply);
  std::vector<std::string> keys;
  for (const auto& [name, value] : result.items()) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::string>{"contractVersion", "repository", "output"}));
  EXPECT_EQ(result["contractVersion"], 1);
  EXPECT_EQ(result["repository"]["path"], key().string());
  EXPECT_EQ(result["repository"]["remotes"].size(), 2u);
  EXPECT_TRUE(
      result["output"].get<std::string>().ends_with("Fast-forwarded local branches: behind\n"))
      << result["output"];
}

TEST_F(FetchAllRemotesCommand, BadArgumentsAreRefusedBeforeGitRuns) {
  struct Row {
    std::string arguments;
    std::string message_start;
  };
  std::string path = json(repo().string()).dump();
  const std::vector<Row> rows = {
      {R"({"automatic":true})",
       "invalid args `path` for command `fetch_all_remotes`: command fetch_all_remotes missing "
       "required key path"},
      {R"({"path":)" + path + R"(,"tags":"ALL"})",
       "invalid args `tags` for command `fetch_all_remotes`: "},
      {R"({"path":)" + path + R"(,"prune":"yes"})",
       "invalid args `prune` for command `fetch_all_remotes`: "},
      {R"({"path":)" + path + R"(,"tags":"bad","automatic":1})",
       "invalid args `automatic` for command `fetch_all_remotes`: "},
      {R"({"path":7})", "invalid args `path` for command `fetch_all_remotes`: "},
  };
  for (const Row& row : rows) {
    CommandOutcome reply = call(row.arguments);
    ASSERT_FALSE(reply) << row.arguments;
    EXPECT_TRUE(reply.error().starts_with(row.message_start)) << reply.error();
  }
  EXPECT_TRUE(read_git_operation_log(key()).empty());
}

TEST_F(FetchAllRemotesCommand, FailuresAreOneMessageAndACancelledRunSaysSoFirst) {
  TempDir lonely;
  git_ok(lonely.path(), {"init", "-q"});
  CommandOutcome refused = call(json{{"path", lonely.path().string()}}.dump());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Git failed: add a remote before fetching");

  testing::write_script(work_ / "upload-pack",
                        "touch " + testing::quoted(work_ / "started") + "\nexec sleep 30\n");
  git_ok(repo(), {"remote", "add", "slow", fixture_.backup().string()});
  git_ok(repo(), {"config", "remote.slow.uploadpack", (work_ / "upload-pack").string()});
  auto fetch = std::async(std::launch::async, [&] { return call(with_path(json::object())); });
  bool cancelled = false;
  for (auto give_up = std::chrono::steady_clock::now() + 20s;
       !cancelled && std::chrono::steady_clock::now() < give_up;) {
    auto entries = read_git_operation_log(key());
    if (!entries.empty() && !entries.back().completed && fs::exists(work_ / "started")) {
      cancelled = cancel_registered_git_operation(key(), entries.back().id);
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(fetch.wait_for(20s), std::future_status::ready);
  CommandOutcome reply = fetch.get();
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Git operation cancelled.")) << reply.error();
}

// The whole road of the window: setup, the dispatcher, the pool and the log file.
TEST_F(FetchAllRemotesCommand, AnAutomaticFetchThroughTheDispatcherIsLoggedAsAutomatic) {
  TempDir call_data;
  testing::ProgramResult run = testing::run_vellumark_call(
      call_data.path(), home_.path(), "fetch_all_remotes", with_path({{"automatic", true}}));
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with(R"({"contractVersion":1,"repository":{)")) << run.out;
  json log = json::parse(testing::read_file(call_data / "git-operation-log.json"));
  ASSERT_EQ(log["entries"].size(), 1u) << log.dump();
  EXPECT_EQ(log["entries"][0]["command"],
            "git fetch --progress --all --upload-pack=git-upload-pack --prune");
  EXPECT_EQ(log["entries"][0]["automatic"], true);
  EXPECT_EQ(log["entries"][0]["succeeded"], true);
  EXPECT_EQ(log["entries"][0]["repositoryPath"], key().string());
}

}  // namespace
}  // namespace vellumark
