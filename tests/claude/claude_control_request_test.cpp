/*
 * Sends control requests to running Claude sessions and checks what the caller gets back. A
 * request goes to the child's input as one JSON line with an id, waits among the session's pending
 * requests, and ends with the matching reply, a timeout or the end of the session. Shell scripts
 * play the child and log what they read, so a test can prove that a refused request was never
 * written. Ids come from one numbering shared by all sessions in the process, so session tests
 * compare ids with each other instead of expecting fixed numbers. Replies also feed capability
 * records, which can block later requests.
 */
#include <gtest/gtest.h>

#include <future>

#include "claude/claude_control_request.h"
#include "claude/claude_session_fixture.h"
#include "claude/claude_user_turns.h"
#include "claude/mcp_session_texts.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::kNotRunning;
using testing::StandInClaude;

// Logs its input and answers the control requests it knows.
constexpr std::string_view kAnswering = R"sh(while IFS= read -r line; do
  printf '%s\n' "$line" >> "$here/stdin"
  id=$(printf '%s\n' "$line" | sed -n 's/.*"request_id":"\(vellumark-mcp-[0-9]*\)".*/\1/p')
  [ -n "$id" ] || continue
  case "$line" in
    *'"subtype":"mcp_status"'*)
      printf '{"type":"control_response","response":{"request_id":"%s","subtype":"success","response":{"mcpServers":[]}}}\n' "$id" ;;
    *'"subtype":"mcp_toggle"'*)
      printf '{"type":"control_response","response":{"request_id":"%s","subtype":"error","error":"Unknown Request Subtype: mcp_toggle"}}\n' "$id" ;;
    *'"subtype":"mcp_reconnect"'*)
      printf '{"type":"control_response","response":{"request_id":"%s","subtype":"success"}}\n' "$id" ;;
  esac
done)sh";

const nlohmann::json kStatus = {{"subtype", "mcp_status"}};
// Waiting callers get this text both when the session is stopped and when the child exits by
// itself.
const std::string kSessionEnded =
    "Claude session ended while the MCP action was pending. Resume the session and refresh "
    "server status.";

// Picks lines by the id prefix, which leaves out the user turns and the usage request that are
// also written to the child.
std::vector<std::string> control_lines(const StandInClaude& claude) {
  std::vector<std::string> found;
  for (const std::string& line : claude.input_lines()) {
    if (line.find("vellumark-mcp-") != std::string::npos) found.push_back(line);
  }
  return found;
}

// Queues a user turn and waits for it: what was queued before it has been written by then.
void flush(ClaudeSessions& sessions, const StandInClaude& claude, const std::string& id) {
  // An ASSERT in a helper ends only the helper; the calling test goes on after a failure here.
  ASSERT_TRUE(send_claude_user_message(*sessions.registry, sessions.shell, id, "flush", nullptr));
  ASSERT_TRUE(testing::eventually([&] {
    auto lines = claude.input_lines();
    // The log may still be empty on the first tries, and back() must not be called on an empty
    // vector. The child logs lines in the order it reads them, so once the flush is last, anything
    // written earlier is in the log too.
    return !lines.empty() && lines.back().find("flush") != std::string::npos;
  }));
}

// The control requests waiting in the running session.
std::optional<std::size_t> pending_requests(const ClaudeSessions& sessions, const std::string& id) {
  // An unknown session gives nullopt, which keeps it apart from a running session with 0 requests
  // waiting.
  std::optional<ClaudeSession> session = sessions.registry->find(id);
  if (!session) return std::nullopt;
  return session->pending_controls->size();
}

// The line must contain the prefix, as those from control_lines do. stoull stops at the first
// character that is no digit, so "vellumark-mcp-12\",..." gives 12.
std::uint64_t id_number(const std::string& line) {
  auto at = line.find("vellumark-mcp-") + std::string_view("vellumark-mcp-").size();
  return std::stoull(line.substr(at));
}

TEST(ControlRequestIds, NumberedFromOne) {
  // This counter belongs to the test alone, so 1 and 2 can be expected outright.
  ControlRequestIds ids;
  EXPECT_EQ(ids.next(), "vellumark-mcp-1");
  EXPECT_EQ(ids.next(), "vellumark-mcp-2");
}

TEST(ClaudeControlRequest, IdsFollowOneAnotherAcrossSessionsAndAnUnknownSessionTakesNone) {
  StandInClaude first(kAnswering);
  StandInClaude second(kAnswering);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(first.start("one")));
  ASSERT_TRUE(sessions.start(second.start("two")));
  auto answer =
      send_claude_control_request(*sessions.registry, "one", "claude_mcp_status", kStatus);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, nlohmann::ordered_json::parse(R"({"mcpServers":[]})"));
  // The failing call stands between two good ones on purpose: had it taken an id, the second
  // session's number would be two above the first instead of one.
  EXPECT_EQ(send_claude_control_request(*sessions.registry, "three", "claude_mcp_status", kStatus),
            testing::json_failure(kNotRunning));
  ASSERT_TRUE(send_claude_control_request(*sessions.registry, "two", "claude_mcp_status", kStatus));

  std::vector<std::string> on_first = control_lines(first);
  std::vector<std::string> on_second = control_lines(second);
  ASSERT_EQ(on_first.size(), 1u);
  ASSERT_EQ(on_second.size(), 1u);
  std::uint64_t number = id_number(on_first[0]);
  // nlohmann::json writes its members in name order, so the line begins with "request" although
  // the type is what identifies it.
  EXPECT_EQ(on_first[0], R"({"request":{"subtype":"mcp_status"},"request_id":"vellumark-mcp-)" +
                             std::to_string(number) + R"(","type":"control_request"})");
  EXPECT_EQ(id_number(on_second[0]), number + 1);
}

TEST(ClaudeControlRequest, ANinthPendingRequestIsRefusedAndTheStopWakesTheEight) {
  // This script logs its input and never replies, so requests to it stay pending.
  StandInClaude silent(testing::stand_in::kLogInput);
  StandInClaude other(kAnswering);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(silent.start("silent")));
  ASSERT_TRUE(sessions.start(other.start("other")));
  const nlohmann::json quiet = {{"subtype", "never_answered"}};
  std::vector<std::future<testing::JsonOutcome>> waiting;
  waiting.reserve(kMostPendingControls);
  for (std::size_t i = 0; i < kMostPendingControls; ++i) {
    // A request blocks its caller until it ends, so eight at once need eight threads; a deferred
    // task would not even start before get(). The futures are declared after the sessions and the
    // request they refer to, so they are destroyed, and their threads joined, first.
    waiting.push_back(std::async(std::launch::async, [&] {
      return send_claude_control_request(*sessions.registry, "silent", "claude_mcp_toggle", quiet);
    }));
  }
  // A request is counted as pending before its line is written, so wait for the eight lines.
  ASSERT_TRUE(testing::eventually([&] { return control_lines(silent).size() == 8; }));
  // The literal 8 also pins the value of kMostPendingControls, which the loop alone would follow
  // to any number.
  EXPECT_EQ(pending_requests(sessions, "silent"), 8u);
  EXPECT_EQ(send_claude_control_request(*sessions.registry, "silent", "claude_mcp_toggle", quiet),
            testing::json_failure("Another MCP action is still pending. Try again shortly."));
  // The ninth request was refused before writing. After the flush its line would have to be in the
  // log, and the count is still eight.
  flush(sessions, silent, "silent");
  EXPECT_EQ(control_lines(silent).size(), 8u);
  // Another session's requests go on.
  EXPECT_TRUE(
      send_claude_control_request(*sessions.registry, "other", "claude_mcp_status", kStatus));

  // The eight threads are still blocked at this point. The stop must end their waits with an
  // error, or get() would hold the test until the reply limit.
  ASSERT_TRUE(stop_claude_code_session(*sessions.registry, "silent"));
  for (auto& request : waiting) {
    EXPECT_EQ(request.get(), testing::json_failure(kSessionEnded));
  }
}

TEST(ClaudeControlRequest, ARequestWithoutAReplyTimesOutAndIsForgotten) {
  StandInClaude silent(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  // The limit is shortened before the request is sent, so the test waits 50 milliseconds for the
  // timeout.
  sessions.registry->set_control_reply_limit(std::chrono::milliseconds(50));
  ASSERT_TRUE(sessions.start(silent.start("silent")));
  EXPECT_EQ(
      send_claude_control_request(*sessions.registry, "silent", "claude_mcp_status", kStatus),
      testing::json_failure("Claude MCP action timed out. Refresh server status before retrying."));
  // A timed-out request has to leave the pending count. If it stayed, eight timeouts would fill
  // the session's limit and block every later request.
  EXPECT_EQ(pending_requests(sessions, "silent"), 0u);
}

TEST(ClaudeControlRequest, AClaudeThatExitsWhileARequestWaitsEndsTheWaitAtOnce) {
  // The usage request, then the control request: then it is gone.
  StandInClaude leaving("read line; read line; exit 0");
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(leaving.start("leaving")));
  // The reply limit is untouched here, so the wait must end through the child's exit, and the
  // message differs from the timeout's.
  EXPECT_EQ(
      send_claude_control_request(*sessions.registry, "leaving", "claude_mcp_status", kStatus),
      testing::json_failure(kSessionEnded));
}

// Records are kept for the whole process, so the executable path is compared as well: it singles
// out this test's script from those of other tests. No match gives nullopt, meaning nothing was
// recorded.
std::optional<std::string> recorded_status(const StandInClaude& claude,
                                           std::string_view capability) {
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    if (record.tool == "claude" && record.executable == claude.executable().string() &&
        record.capability == capability) {
      return record.status;
    }
  }
  return std::nullopt;
}

TEST(ClaudeControlRequest, AnUnknownSubtypeMarksTheCapabilityAndTheNextRequestIsRefused) {
  StandInClaude claude(kAnswering);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("mcp")));
  const nlohmann::json toggle = {{"subtype", "mcp_toggle"}, {"serverName", "x"}};
  // The first refusal is the child's own error text, passed on unchanged. Its unknown-subtype
  // wording is what turns the capability to "unsupported".
  EXPECT_EQ(send_claude_control_request(*sessions.registry, "mcp", "claude_mcp_toggle", toggle),
            testing::json_failure("Unknown Request Subtype: mcp_toggle"));
  EXPECT_EQ(recorded_status(claude, "claude_mcp_toggle"), "unsupported");
  // The second, identical call is answered from that record with advice to update.
  EXPECT_EQ(send_claude_control_request(*sessions.registry, "mcp", "claude_mcp_toggle", toggle),
            testing::json_failure("This Claude Code version does not support this MCP action. "
                                  "Update Claude Code and resume this session."));
  // One logged control line after the flush shows that the second call did not reach the child.
  flush(sessions, claude, "mcp");
  EXPECT_EQ(control_lines(claude).size(), 1u);
}

TEST(ClaudeControlRequest, ASuccessRecordsSupportExceptForTheStatusQuery) {
  StandInClaude claude(kAnswering);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("mcp")));
  auto reconnected = send_claude_control_request(*sessions.registry, "mcp", "claude_mcp_reconnect",
                                                 {{"subtype", "mcp_reconnect"}});
  ASSERT_TRUE(reconnected) << reconnected.error();
  // The script's success reply has no inner "response", which counts as an empty object and not as
  // a fault.
  EXPECT_EQ(*reconnected, nlohmann::ordered_json::object());
  EXPECT_EQ(recorded_status(claude, "claude_mcp_reconnect"), "supported");
  ASSERT_TRUE(send_claude_control_request(*sessions.registry, "mcp", "claude_mcp_status", kStatus));
  // A good reply to the status query proves little until the server list in it has been read, and
  // at this level nothing is recorded for it.
  EXPECT_EQ(recorded_status(claude, "claude_mcp_status"), std::nullopt);
}

TEST(ClaudeControlReply, TheReplyTable) {
  struct Case {
    std::string line;
    std::expected<nlohmann::ordered_json, std::string> result;
  };
  // The result is read from the "response" member, so a line without one is invalid whatever its
  // type. An error without text gets a general message, and a success body may be absent but must
  // otherwise be an object: [1] is refused. A missing subtype is treated like an unknown one.
  // ordered_json keeps "b" before "a" as sent.
  const std::vector<Case> cases = {
      {R"({"type":"control_response"})",
       std::unexpected("Claude returned an invalid MCP control response")},
      {R"({"response":{"subtype":"error","error":"no such server"}})",
       std::unexpected("no such server")},
      {R"({"response":{"subtype":"error"}})", std::unexpected("Claude rejected the MCP action")},
      {R"({"response":{"subtype":"success"}})", nlohmann::ordered_json::object()},
      {R"({"response":{"subtype":"success","response":{"b":1,"a":2}}})",
       nlohmann::ordered_json::parse(R"({"b":1,"a":2})")},
      {R"({"response":{"subtype":"success","response":[1]}})",
       std::unexpected("Claude returned an invalid MCP success response")},
      {R"({"response":{"subtype":"pending"}})",
       std::unexpected("Claude returned an unfamiliar MCP control response")},
      {R"({"response":{}})", std::unexpected("Claude returned an unfamiliar MCP control response")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interpret_claude_control_reply(nlohmann::ordered_json::parse(c.line)), c.result)
        << c.line;
  }
}

}  // namespace
}  // namespace vellumark::claude
