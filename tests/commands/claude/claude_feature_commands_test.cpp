#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "claude/claude_session_lifecycle.h"
#include "claude/claude_session_start.h"
#include "claude/claude_tools_fixture.h"
#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "commands/dispatch_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::command_failure;

// Every command of the build on a state with a Claude session table, the stand-ins on the tool
// search path.
class ClaudeFeatureCommands : public testing::ClaudeToolsTest {
 protected:
  // Members are initialised before this body runs, so `state_` and `work_` can be used here. The
  // session table has to be set before a test starts or looks up a session.
  ClaudeFeatureCommands() {
    state_->claude_sessions = claude::new_claude_session_registry();
    fs::create_directories(work_);
  }

  // Dispatches the call and gives its answer to come.
  std::future<CommandOutcome> dispatch(std::string_view command, const nlohmann::json& arguments) {
    // Returns without waiting, which lets a test look at a command that is still running; `call`
    // below blocks until the answer is there.
    return testing::dispatch_json(dispatcher_, command, arguments);
  }
  CommandOutcome call(std::string_view command, const nlohmann::json& arguments) {
    return dispatch(command, arguments).get();
  }

  fs::path work_ = home_ / "work";
  std::shared_ptr<platform::HeadlessShell> shell_ =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  BlockingPool pool_;
  // Declared last because it is built from the shell, the state and the pool. Members are
  // destroyed in reverse order, so it also goes before the pool it was given.
  CommandDispatcher dispatcher_{{shell_, state_}, all_command_handlers(), pool_};
};

TEST_F(ClaudeFeatureCommands, AModelListWhoseHelpNeverEndsHoldsNoDispatch) {
  claude_.script(testing::ClaudeScenario().hang({"--help"}));
  auto models = dispatch("query_claude_models", {{"executablePath", ""}});
  // The dispatch came back while --help still runs: the answer waits on the pool, not here.
  auto help = claude_.wait_for_call({"--help"}, 30s);
  ASSERT_TRUE(help);
  // A wait of zero seconds only asks whether the answer is ready. It must not be, since --help
  // hangs until the kill below; after that the list still comes back with three models.
  EXPECT_EQ(models.wait_for(0s), std::future_status::timeout);
  ::kill(help->pid, SIGKILL);
  EXPECT_EQ(models.get(), CommandOutcome(R"(["sonnet","opus","claude-sonnet-4-5-20250929"])"));
}

TEST_F(ClaudeFeatureCommands, TheSignInOpensTheTerminal) {
  EXPECT_EQ(call("start_claude_login", {{"executablePath", ""}}), CommandOutcome("null"));
  // The command's null does not say that the terminal has already recorded its call, so the test
  // waits for it before reading the arguments.
  auto calls = terminal_.wait_for_calls(1, 30s);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"-e", claude_.program().string(), "/login"}));
  // Leaves just the terminal's folder to search, so the terminal can still be found but Claude
  // cannot, and the sign-in fails.
  search({terminal_.bin()});
  EXPECT_EQ(call("start_claude_login", {{"executablePath", ""}}),
            command_failure("Claude Code is disabled or its executable is unavailable"));
}

TEST_F(ClaudeFeatureCommands, PluginCommandsAnswerTheirTextOrTheirFailure) {
  const nlohmann::json install = {{"executablePath", ""},
                                  {"cwd", work_.string()},
                                  {"operation", "install"},
                                  {"target", "formatter"}};
  EXPECT_EQ(call("run_claude_plugin_command", install),
            CommandOutcome(R"("Claude plugin command completed successfully")"));
  claude_.script(testing::ClaudeScenario().plugin("", "", 1));
  EXPECT_EQ(call("run_claude_plugin_command", install),
            command_failure("claude plugin command exited with exit code: 1"));
  // Covers an empty name, a space, a leading dash that could be read as an option, and a control
  // character.
  for (const char* target : {"", "a b", "-x", "a\x01"}) {
    nlohmann::json refused = install;
    refused["target"] = target;
    EXPECT_EQ(call("run_claude_plugin_command", refused),
              command_failure("Enter one plugin or marketplace name without whitespace"))
        << target;
  }
  // The two calls are the successful install and the one that exited with 1; the four refused
  // targets add none.
  EXPECT_EQ(claude_.calls().size(), 2U) << "a refused target runs nothing";
}

TEST_F(ClaudeFeatureCommands, McpServersOfARunningSession) {
  claude_.script(testing::ClaudeScenario().control(
      "mcp_status",
      {{"subtype", "success"},
       {"response",
        {{"mcpServers",
          nlohmann::json::array({{{"name", "vellumark_permission"}, {"status", "connected"}},
                                 {{"name", "github"}, {"status", "needs-auth"}}})}}}}));
  auto started = claude::start_claude_code_session(
      *state_->claude_sessions, shell_,
      {"panel-1", work_.string(), std::nullopt, false, "manual", claude_.program().string()});
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(call("query_claude_mcp_servers", {{"sessionId", "panel-1"}}),
            CommandOutcome(R"([{"name":"github","status":"needs-auth"}])"));
  EXPECT_EQ(
      call("manage_claude_mcp_server",
           {{"sessionId", "panel-1"}, {"name", "vellumark_permission"}, {"action", "disable"}}),
      command_failure("Vellumark's permission server cannot be changed here."));
  // Action names are matched by case, so Enable is unknown.
  EXPECT_EQ(call("manage_claude_mcp_server",
                 {{"sessionId", "panel-1"}, {"name", "github"}, {"action", "Enable"}}),
            command_failure("Unknown MCP action"));
  EXPECT_EQ(call("query_claude_mcp_servers", {{"sessionId", "gone"}}),
            command_failure("Claude session is not running. Wait for it to start, then refresh MCP "
                            "servers."));
  // The session was started directly on the session table and not by a command, so the test ends
  // it there as well.
  claude::stop_all_claude_sessions(*state_->claude_sessions);
}

}  // namespace
}  // namespace vellumark
