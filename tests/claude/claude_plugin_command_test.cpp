#include "claude/claude_plugin_command.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "claude/claude_tools_fixture.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using Reply = std::expected<std::string, std::string>;

// Expected for a refused target whatever the operation is, even an unsupported one.
const std::string kNotOneName = "Enter one plugin or marketplace name without whitespace";

TEST(ClaudePluginTarget, OneNameWithoutWhiteSpaceControlsOrALeadingDash) {
  // The last three are UTF-8 for U+0085, U+00A0 and U+3000, so white space and controls outside
  // ASCII count too. Two literals are split before the b because a hex escape would otherwise take
  // it as a further digit. The NUL case gives its length, as the text would end at the NUL without
  // it.
  const std::vector<std::string> refused{"",
                                         "   ",
                                         "a b",
                                         "a ",
                                         " a",
                                         "-x",
                                         "--force",
                                         "a\tb",
                                         "a\nb",
                                         std::string("a\0b", 3),
                                         "a\x01",
                                         "a\x7f",
                                         "a\xc2\x85",
                                         "a\xc2\xa0"
                                         "b",
                                         "a\xe3\x80\x80"
                                         "b"};
  for (const std::string& target : refused) EXPECT_FALSE(is_plugin_target(target)) << target;
  // Bytes above 0x7f are not refused as such: the two-byte é passes. A dash matters in first place
  // alone, where the tool could take the target for an option.
  const std::vector<std::string> accepted{"formatter", "formatter@tools",           "owner/repo",
                                          "a-b",       "https://example.com/m.git", "caf\xc3\xa9",
                                          "x-"};
  for (const std::string& target : accepted) EXPECT_TRUE(is_plugin_target(target)) << target;
}

class ClaudePluginCommand : public testing::ClaudeToolsTest {
 protected:
  // work_ is initialised before this body runs although it is declared further down, so the folder
  // can be created here. It must exist because the command is started in it.
  ClaudePluginCommand() { fs::create_directories(work_); }

  // A refusal while preparing comes back with its own prefix, so a test that expects a failure of
  // the run cannot pass on it by mistake.
  Reply run(const std::string& operation, const std::string& target,
            const ClaudePluginRunLimits& limits = {}) const {
    auto prepared = prepare_claude_plugin_command("", work_.string(), operation, target);
    if (!prepared) return std::unexpected("not prepared: " + prepared.error());
    return run_claude_plugin_command_task(*prepared, limits);
  }

  fs::path work_ = home_ / "work";
};

TEST_F(ClaudePluginCommand, RefusedBeforeClaudeRuns) {
  struct Case {
    std::string executable;
    std::string operation;
    std::string target;
    std::string message;
  };
  // "bogus" with a blank target gets the message about the name, which fixes the order of the
  // checks: target before operation. Operations are matched exactly, so "Install" and a bare
  // "marketplace" are unsupported.
  const std::vector<Case> cases{
      {"", "install", "", kNotOneName},
      {"", "bogus", "  ", kNotOneName},
      {"", "install", "a b", kNotOneName},
      {"", "install", "-x", kNotOneName},
      {"", "marketplace-add", "tools\x1b[2J", kNotOneName},
      {"", "Install", "formatter", "Unsupported Claude plugin command"},
      {"", "marketplace", "formatter", "Unsupported Claude plugin command"},
      {(home_ / "missing" / "claude").string(), "install", "formatter",
       "Claude Code executable is unavailable"},
  };
  for (const Case& c : cases) {
    auto prepared =
        prepare_claude_plugin_command(c.executable, work_.string(), c.operation, c.target);
    // error() may be read only from a failed result, so the test stops here if the preparation
    // succeeds.
    ASSERT_FALSE(prepared) << c.target;
    EXPECT_EQ(prepared.error(), c.message) << c.target;
  }
  search({});
  EXPECT_EQ(prepare_claude_plugin_command("", work_.string(), "install", "formatter").error(),
            "Claude Code executable is unavailable");
  EXPECT_TRUE(claude_.calls().empty());
}

TEST_F(ClaudePluginCommand, RunsTheOperationsArgumentsInTheFolder) {
  EXPECT_EQ(run("install", "formatter@tools"),
            Reply("Claude plugin command completed successfully"));
  EXPECT_EQ(run("marketplace-add", "owner/repo"),
            Reply("Claude plugin command completed successfully"));
  auto calls = claude_.call_records();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].argv, (Texts{"plugin", "install", "formatter@tools"}));
  // The single operation marketplace-add becomes two arguments, with the target as its own last
  // argument.
  EXPECT_EQ(calls[1].argv, (Texts{"plugin", "marketplace", "add", "owner/repo"}));
  EXPECT_EQ(calls[0].cwd, work_);
}

TEST_F(ClaudePluginCommand, WhatThePluginCommandPrintedAndHowItExited) {
  struct Case {
    std::string out;
    std::string err;
    int exit_code;
    Reply reply;
  };
  // Each stream is trimmed and the non-blank ones are joined with a newline, standard output
  // first. The exit code then picks success or error for that text; a message with the code in it
  // is made up only when a failed run printed nothing, as with 42.
  const std::vector<Case> cases{
      {"  Installed formatter\n", "\n warning: cache is old \n", 0,
       Reply("Installed formatter\nwarning: cache is old")},
      {" \n", "only the warning\n", 0, Reply("only the warning")},
      {"", "", 1, std::unexpected("claude plugin command exited with exit code: 1")},
      {"", "", 42, std::unexpected("claude plugin command exited with exit code: 42")},
      {"", "  Plugin formatter not found \n", 1, std::unexpected("Plugin formatter not found")},
      {"partial\n", "failed\n", 2, std::unexpected("partial\nfailed")},
  };
  for (const Case& c : cases) {
    claude_.script(testing::ClaudeScenario().plugin(c.out, c.err, c.exit_code));
    EXPECT_EQ(run("install", "formatter"), c.reply) << c.out << c.err;
  }
}

TEST_F(ClaudePluginCommand, ACredentialFailureGetsTheHttpsAdvice) {
  // The tool's own message has to stay in front, followed by a newline and the advice, so the
  // cause remains readable.
  const std::string failure =
      "fatal: could not read Username for 'https://example.com': terminal prompts disabled";
  claude_.script(testing::ClaudeScenario().plugin("", failure, 128));
  Reply reply = run("marketplace-add", "https://example.com/tools.git");
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with(failure + "\n")) << reply.error();
  EXPECT_NE(reply.error().find("HTTPS credential check:"), std::string::npos);
}

TEST_F(ClaudePluginCommand, AFolderThatIsMissingFailsTheStart) {
  // Preparing does not look at the folder, so the missing one shows up when the process is
  // started, as error 2, ENOENT.
  auto prepared =
      prepare_claude_plugin_command("", (home_ / "gone").string(), "install", "formatter");
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(run_claude_plugin_command_task(*prepared),
            std::unexpected("failed to run Claude plugin command: No such file or directory (os "
                            "error 2)"));
}

TEST_F(ClaudePluginCommand, ARunThatNeverEndsIsStoppedAtItsLimit) {
  // The scripted output must not appear in the error: a timeout is reported by its own message
  // alone.
  claude_.script(testing::ClaudeScenario().plugin("working\n", "", 0).hang({"plugin"}));
  EXPECT_EQ(run("install", "formatter", {300ms}),
            std::unexpected("Claude plugin command did not finish in time and was stopped"));
  auto calls = claude_.call_records();
  ASSERT_EQ(calls.size(), 1U);
  // errno is read only once kill has failed, as a successful call does not set it.
  EXPECT_TRUE(::kill(calls[0].pid, 0) != 0 && errno == ESRCH);
}

TEST_F(ClaudePluginCommand, ItsOutputIsBounded) {
  claude_.script(
      testing::ClaudeScenario().set("plugin", {{"stdout", "head "}, {"stdoutBytes", 3'000'000}}));
  Reply reply = run("install", "formatter", {60s, 100'000});
  ASSERT_TRUE(reply) << reply.error().substr(0, 200);
  EXPECT_EQ(reply->size(), 100'000U);
  EXPECT_TRUE(reply->starts_with("head xxx"));
}

}  // namespace
}  // namespace vellumark::claude
