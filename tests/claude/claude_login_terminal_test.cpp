/*
 * Opens a desktop terminal that runs the Claude login command, and checks the refusals when that
 * cannot be done. The Claude executable is settled first, from the configured path or the tool
 * search path, and then x-terminal-emulator is looked up and started. A fake terminal records its
 * arguments, and the tests narrow the search path to make one of the two programs disappear.
 */
#include "claude/claude_login_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "claude/claude_tools_fixture.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = std::expected<void, std::string>;

class ClaudeLoginTerminal : public testing::ClaudeToolsTest {};

TEST_F(ClaudeLoginTerminal, OpensTheDesktopTerminalRunningClaudeLogin) {
  ASSERT_EQ(open_claude_login_terminal(""), Outcome());
  // The terminal runs as a process of its own, so its call may be recorded after the function has
  // returned.
  auto calls = terminal_.wait_for_calls(1, 30s);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].argv,
            (std::vector<std::string>{"-e", (claude_.bin() / "claude").string(), "/login"}));
}

TEST_F(ClaudeLoginTerminal, AConfiguredClaudeWinsOverTheOneOnTheSearchPath) {
  fs::path elsewhere = home_ / "tools";
  fs::create_directories(elsewhere);
  // The link leads to the same program, so only the path in the recorded arguments shows which one
  // was chosen.
  fs::copy_symlink(claude_.program(), elsewhere / "claude");
  // The blanks around the configured path are dropped before it is used.
  ASSERT_EQ(open_claude_login_terminal("  " + (elsewhere / "claude").string() + " "), Outcome());
  auto calls = terminal_.wait_for_calls(1, 30s);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].argv,
            (std::vector<std::string>{"-e", (elsewhere / "claude").string(), "/login"}));
}

TEST_F(ClaudeLoginTerminal, RefusedWhenThereIsNoClaudeOrNoTerminal) {
  const std::string no_claude = "Claude Code is disabled or its executable is unavailable";
  // Only the terminal's folder is searched, so the missing program is Claude. The later search
  // does the reverse.
  search({terminal_.bin()});
  EXPECT_EQ(open_claude_login_terminal(""), std::unexpected(no_claude));
  EXPECT_EQ(open_claude_login_terminal((home_ / "missing" / "claude").string()),
            std::unexpected(no_claude));

  search({claude_.bin()});
  EXPECT_EQ(open_claude_login_terminal(""),
            std::unexpected("could not open a terminal for Claude login: no x-terminal-emulator "
                            "on the tool search path"));
  // No refusal may have started a terminal on its way.
  EXPECT_TRUE(terminal_.calls().empty());
}

TEST_F(ClaudeLoginTerminal, ATerminalThatCannotStartGivesTheSystemsReason) {
  fs::path broken = home_ / "broken";
  fs::create_directories(broken);
  // The file is executable but has neither a script header nor a program format. It is therefore
  // found on the search path, and only starting it fails, with system error 8.
  testing::write_file(broken / "x-terminal-emulator", "not a program\n");
  fs::permissions(broken / "x-terminal-emulator", fs::perms::owner_all);
  search({claude_.bin(), broken});
  EXPECT_EQ(open_claude_login_terminal(""),
            std::unexpected("could not open a terminal for Claude login: Exec format error (os "
                            "error 8)"));
}

}  // namespace
}  // namespace vellumark::claude
