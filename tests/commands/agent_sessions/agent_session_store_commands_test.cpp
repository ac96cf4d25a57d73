/*
 * Calls the session store commands with JSON text and compares their replies as exact text, so the
 * order of keys in a reply is part of what is checked. The fixture supplies a home folder and a
 * store; a test writes session files there before it asks. The first test covers normal replies,
 * the second covers input that is too large to match anything and a NUL byte in a folder.
 */
#include "commands/agent_sessions/agent_session_store_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "agent_sessions/session_store_fixture.h"
#include "commands/handler_call_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

class AgentSessionStoreCommands : public testing::SessionStores {
 protected:
  CommandOutcome call(std::string_view name, const std::string& arguments) {
    return testing::call_handler(agent_session_store_commands(), name, arguments);
  }
};

TEST_F(AgentSessionStoreCommands, RepliesInTheirRecordsKeyOrder) {
  const std::string repo = (home_.path() / "repo").string();
  fs::create_directories(repo);
  fs::path session = write_session(
      claude_store() / "-repo/abc.jsonl",
      {R"({"type":"user","cwd":")" + repo + R"(","sessionId":"abc","message":{"content":"hi"}})"});
  // The same millisecond value returns as updatedAt in the recent list. It is also passed as
  // startedAfter below, where the session is still found, so that bound is inclusive.
  set_modified(session, 1'760'000'000'123);
  // Settings are given once as an object and once as an array read by position, [false,""]. The
  // existence query passes /elsewhere, not the folder recorded in the session, and must still
  // answer true.
  const struct {
    std::string name;
    std::string arguments;
    std::string reply;
  } cases[] = {
      {"query_available_agents",
       R"({"settings":{"claude":{"enabled":false,"executablePath":""},"codex":[false,""]}})",
       R"({"claude":false,"claudePath":null,"codex":false,"codexPath":null})"},
      {"query_recent_agent_sessions",
       R"({"agent":"claude","cwd":")" + repo + R"(","ownedSessionIds":["abc"],"repoOnly":true})",
       R"([{"id":"abc","title":"hi","lastMessage":"hi","origin":")" + repo +
           R"(","updatedAt":1760000000123,"owned":true}])"},
      {"query_agent_session_exists", R"({"agent":"claude","cwd":"/elsewhere","sessionId":"abc"})",
       "true"},
      {"query_latest_agent_session",
       R"({"agent":"claude","cwd":")" + repo + R"(","startedAfter":1760000000123})", R"("abc")"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(call(row.name, row.arguments), row.reply) << row.name;
  }
}

TEST_F(AgentSessionStoreCommands, OversizedFoldersAndIdsAreAnsweredNotRefused) {
  // With its leading slash the folder has 4098 bytes, more than the 4096 that the path of
  // open_repository may have. Here such a value is no argument error: the replies are null, false
  // and an empty list.
  const std::string long_text(4097, 'a');
  const struct {
    std::string name;
    std::string arguments;
    std::string reply;
  } cases[] = {
      {"query_latest_agent_session",
       R"({"agent":"claude","cwd":"/)" + long_text + R"(","startedAfter":0})", "null"},
      {"query_agent_session_exists",
       R"({"agent":"claude","cwd":"/)" + long_text + R"(","sessionId":")" + long_text + R"("})",
       "false"},
      {"query_recent_agent_sessions",
       R"({"agent":"claude","cwd":"/","ownedSessionIds":[")" + long_text +
           R"("],"searchQuery":null,"repoOnly":false,"limit":null})",
       "[]"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(call(row.name, row.arguments), row.reply) << row.name;
  }
  auto nul = call("query_latest_agent_session",
                  R"({"agent":"claude","cwd":"/a\u0000b","startedAfter":0})");
  ASSERT_FALSE(nul);
  EXPECT_NE(nul.error().find("invalid args `cwd`"), std::string::npos) << nul.error();
}

}  // namespace
}  // namespace vellumark
