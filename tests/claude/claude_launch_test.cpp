/*
 * Checks how a Claude session is launched: first the argument list by itself, then what a child
 * process really receives. The child records its arguments, environment and working folder, and
 * the tests compare those records with the expected list. The permission token may stand only in
 * the configuration file whose path is on the command line, and that file lives as long as the
 * session does.
 */
#include <gtest/gtest.h>

#include "claude/claude_launch.h"
#include "claude/claude_session_fixture.h"
#include "git_command/tool_search_path.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::StandInClaude;

// Positions matter: the launch test swaps in the real configuration path at index 9, right after
// "--mcp-config". Options and their values are separate elements, which makes 15 in all.
const std::vector<std::string> kStreamArguments = {"--print",
                                                   "--output-format",
                                                   "stream-json",
                                                   "--verbose",
                                                   "--input-format",
                                                   "stream-json",
                                                   "--permission-mode",
                                                   "manual",
                                                   "--mcp-config",
                                                   "/run/bridge/config.json",
                                                   "--permission-prompt-tool",
                                                   "mcp__vellumark_permission__approval_prompt",
                                                   "--allowedTools",
                                                   "mcp__vellumark_permission__approval_prompt",
                                                   "--include-partial-messages"};

TEST(ClaudeSessionArgs, FifteenArgumentsAndTheResumedConversationLast) {
  EXPECT_EQ(claude_session_args(std::nullopt, "/run/bridge/config.json", "manual"),
            kStreamArguments);
  std::vector<std::string> resumed = kStreamArguments;
  // A resumed conversation adds two elements after the fixed ones and changes none of them.
  resumed.insert(resumed.end(), {"--resume", "conv-7"});
  EXPECT_EQ(claude_session_args("conv-7", "/run/bridge/config.json", "manual"), resumed);
}

// Digs the token out of the environment block that the configuration holds for the permission
// server. A missing member throws a JSON type error on conversion, so it cannot pass as an empty
// token.
std::string bridge_token(const std::filesystem::path& config) {
  auto parsed = nlohmann::json::parse(testing::read_file(config));
  return parsed["mcpServers"]["vellumark_permission"]["env"]["VELLUMARK_PERMISSION_TOKEN"];
}

TEST(ClaudeLaunch, TheChildGetsItsArgumentsFolderPathAndRecapButNeverTheToken) {
  // The test's own process has the variable set to "0". With the recap off, the child must not
  // inherit it at all; with the recap on, "1" must replace it.
  testing::ScopedEnvironment recap("CLAUDE_CODE_ENABLE_AWAY_SUMMARY", "0");
  for (bool session_recap : {false, true}) {
    SCOPED_TRACE(session_recap);
    StandInClaude claude(testing::stand_in::kLogInput);
    ClaudeSessions sessions;
    ClaudeSessionStart start = claude.start("launch");
    start.session_recap = session_recap;
    ASSERT_TRUE(sessions.start(start));
    // The child has to be running before its recorded arguments, environment and folder can be
    // read.
    ASSERT_TRUE(claude.started());

    std::vector<std::string> args = claude.args();
    ASSERT_EQ(args.size(), 15u);
    std::filesystem::path config = args[9];
    std::vector<std::string> expected = kStreamArguments;
    // The bridge's path differs from run to run, so it is taken from the child's own arguments and
    // the other 14 are compared literally.
    expected[9] = config.string();
    EXPECT_EQ(args, expected);
    ASSERT_TRUE(std::filesystem::exists(config));
    std::string token = bridge_token(config);
    // The length is checked before the searches below. An empty token would be found in any text
    // and make them meaningless.
    ASSERT_EQ(token.size(), 64u);

    std::map<std::string, std::string> env = claude.env();
    EXPECT_EQ(env["PATH"], tool_search_path());
    if (session_recap) {
      EXPECT_EQ(env["CLAUDE_CODE_ENABLE_AWAY_SUMMARY"], "1");
    } else {
      EXPECT_FALSE(env.contains("CLAUDE_CODE_ENABLE_AWAY_SUMMARY"));
    }
    // The raw records are searched as whole text, so the token is caught under any variable name
    // or inside a longer argument.
    EXPECT_EQ(testing::read_file(claude.file("env")).find(token), std::string::npos);
    EXPECT_EQ(testing::read_file(claude.file("args")).find(token), std::string::npos);
    // The expected path is canonical, with symbolic links resolved, and the newline is the one
    // that ends the child's record.
    EXPECT_EQ(testing::read_file(claude.file("cwd")),
              std::filesystem::canonical(claude.work()).string() + "\n");

    // The file was there while the session ran, so its absence afterwards is the work of the stop.
    ASSERT_TRUE(stop_claude_code_session(*sessions.registry, "launch"));
    // The configuration file named on the command line is the one the stop removes.
    EXPECT_FALSE(std::filesystem::exists(config));
  }
}

TEST(ClaudeLaunch, AResumedConversationEndsTheArguments) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ClaudeSessionStart start = claude.start("resumed");
  start.resume_session_id = "c0nv_8f2-resume";
  ASSERT_TRUE(sessions.start(start));
  ASSERT_TRUE(claude.started());
  std::vector<std::string> args = claude.args();
  // The 15 fixed arguments plus the resume pair make 17, so the pair sits at indexes 15 and 16.
  ASSERT_EQ(args.size(), 17u);
  EXPECT_EQ(args[15], "--resume");
  EXPECT_EQ(args[16], "c0nv_8f2-resume");
  // No transcript of that conversation: no history event.
  EXPECT_TRUE(sessions.kinds("resumed").empty());
}

}  // namespace
}  // namespace vellumark::claude
