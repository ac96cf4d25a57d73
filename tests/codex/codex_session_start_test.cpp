#include <gtest/gtest.h>

#include "codex/codex_refresh.h"
#include "codex/codex_turns.h"
#include "codex_session_fixture.h"
#include "support/processes.h"

namespace vellumark {
namespace {

using nlohmann::json;
using testing::CodexScenario;
using testing::CodexSessions;
using testing::failure;
using testing::stand_in_pid;
using Outcome = std::expected<void, std::string>;

// The evidence held for a capability of the stand-in, as "status: sentence".
std::optional<std::string> evidence(const CodexSessions& s, std::string_view capability) {
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    if (record.tool == "codex" && record.executable == s.codex.program().string() &&
        record.capability == capability) {
      return record.status + ": " + record.evidence;
    }
  }
  return std::nullopt;
}

TEST(CodexSessionStart, ArgumentsAreCheckedBeforeAnythingStarts) {
  CodexSessions s;
  // This path exists but is a regular file, so it shows that the working directory must be a
  // folder and not merely exist.
  std::string folder = (s.work / "file").string();
  testing::write_file(folder, "");
  struct Case {
    std::string id;
    std::string cwd;
    std::optional<std::string> executable;
    std::string message;
  };
  std::string cwd = s.work.path().string();
  std::string program = s.codex.program().string();
  // An id of 129 characters is one too long, and the empty id, a dot and a space are refused as
  // well. The "a.b" case is also wrong in its folder and executable, yet the id is what gets
  // reported, so the id is checked first.
  const std::vector<Case> cases = {
      {std::string(129, 'a'), cwd, program, "Codex session ID is invalid"},
      {"", cwd, program, "Codex session ID is invalid"},
      {"a.b", "/missing", std::nullopt, "Codex session ID is invalid"},
      {"a b", cwd, program, "Codex session ID is invalid"},
      {"ok", "/missing/folder", program, "Codex working directory does not exist: /missing/folder"},
      {"ok", folder, program, "Codex working directory does not exist: " + folder},
      {"ok", cwd, std::nullopt, "Codex is disabled or its executable is unavailable"},
      {"ok", cwd, "", "Codex is disabled or its executable is unavailable"},
      {"ok", cwd, s.codex.bin().string(), "Codex is disabled or its executable is unavailable"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codex::start_codex_app_server_session(*s.registry, s.shell,
                                                    {c.id, c.cwd, std::nullopt, c.executable}),
              failure(c.message))
        << c.id;
  }
  EXPECT_TRUE(s.codex.runs().empty());
  EXPECT_TRUE(s.shell->events().empty());
  // The longest id is accepted.
  EXPECT_EQ(s.start(std::string(128, 'Z')), Outcome{});
}

TEST(CodexSessionStart, WhatTheHandshakeLearntGoesOutAsEventsInOrder) {
  CodexSessions s;
  // Messages before an awaited answer are dropped: a string id, a fraction, an exponent, a
  // notification and a request of the app-server count as no answer.
  s.codex.script(CodexScenario().before_answer(
      "initialize", {R"({"id":"1","error":{"code":1,"message":"a string id is no answer"}})",
                     R"({"id":1.0,"error":{"code":1,"message":"nor a fraction"}})",
                     R"({"id":1e0,"error":{"code":1,"message":"nor an exponent"}})",
                     R"({"method":"configWarning","params":{"text":"dropped"}})",
                     R"({"id":1,"method":"item/tool/requestUserInput","params":{}})"}));
  ASSERT_EQ(s.start("s1"), Outcome{});
  // This is the last of the four events, so once it is there the list below is complete.
  ASSERT_TRUE(s.wait_for_kind("s1", "account/rateLimits/read"));
  std::vector<std::string> payloads;
  for (const auto& event : s.shell->events()) payloads.push_back(event.payload_json);
  // Raw payload text is compared, which fixes the key order and the null fields. The model list
  // carries a null threadId because no thread is open yet, while the other three name the thread.
  // The skills event goes out before thread/started although it already has the thread id.
  EXPECT_EQ(
      payloads,
      (std::vector<std::string>{
          R"({"sessionId":"s1","kind":"model/list","threadId":null,"turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"data":[{"defaultReasoningEffort":"medium","displayName":"GPT-5 Codex","id":"gpt-5-codex","isDefault":true,"supportedReasoningEfforts":["low","medium","high"]}],"nextCursor":null}})",
          R"({"sessionId":"s1","kind":"skills/list","threadId":"thr_stand_in","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"data":[{"cwd":")" +
              s.work.path().string() +
              R"(","errors":[],"skills":[{"description":"Reviews a change","name":"review","path":"/skills/review/SKILL.md"}]}]}})",
          R"({"sessionId":"s1","kind":"thread/started","threadId":"thr_stand_in","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"thread":{"id":"thr_stand_in","preview":"","turns":[]}}})",
          R"({"sessionId":"s1","kind":"account/rateLimits/read","threadId":"thr_stand_in","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"rateLimits":{"primary":{"usedPercent":12,"windowDurationMins":300},"secondary":null}}})"}));
  EXPECT_EQ(s.shell->events()[0].name, "vellumark:codex-event:s1");
  // One successful start leaves separate evidence for the session, the handshake and the model
  // list.
  EXPECT_EQ(evidence(s, "codex_session"),
            "supported: App-server initialized and a thread opened successfully.");
  EXPECT_EQ(evidence(s, "codex_handshake"),
            "supported: App-server initialized during a Codex session.");
  EXPECT_EQ(evidence(s, "codex_models"),
            "supported: The app-server response contains the fields Vellumark uses.");
}

// One way for a start to fail. The message is what the caller gets, while the evidence puts a
// status and the failing stage in front of it or uses a sentence of its own, so the two are listed
// separately.
struct FailedStart {
  std::string name;
  CodexScenario scenario;
  // The thread to resume; nullopt opens a new one.
  std::optional<std::string> resume;
  std::string message;
  // The "codex_session" evidence left, if any.
  std::optional<std::string> session_evidence;
};

TEST(CodexSessionStart, AFailedHandshakeStopsTheAppServerAndSaysWhy) {
  // The status depends on the kind of failure. An exit, a timeout or a refused resume proves
  // nothing lasting about the executable and leaves "unverified". Output that is not JSON, or a
  // thread without a string id, leaves "unsupported". The parser stops at column 2 of "not json"
  // because an "n" can only begin null there, and the "o" that follows does not fit.
  const std::vector<FailedStart> cases = {
      {"closes at once", CodexScenario().close_at_start(), std::nullopt,
       "Codex app-server exited before responding",
       "unverified: Initialization failed: Codex app-server exited before responding"},
      {"never answers initialize", CodexScenario().never_answer("initialize"), std::nullopt,
       "Codex app-server did not respond in time",
       "unverified: Initialization failed: Codex app-server did not respond in time"},
      {"writes no JSON", CodexScenario().before_answer("initialize", {"not json"}), std::nullopt,
       "invalid Codex JSON response: [json.exception.parse_error.101] parse error at line 1, "
       "column 2: syntax error while parsing value - invalid literal; last read: 'no'",
       "unsupported: Initialization failed: invalid Codex JSON response: "
       "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while "
       "parsing value - invalid literal; last read: 'no'"},
      {"refuses the resume", CodexScenario().error("thread/resume", -32600, "thread not found"),
       "thr_1", R"(Codex app-server request failed: {"code":-32600,"message":"thread not found"})",
       R"(unverified: Thread handshake failed: Codex app-server request failed: {"code":-32600,"message":"thread not found"})"},
      {"names no thread", CodexScenario().result("thread/start", {{"thread", json::object()}}),
       std::nullopt, "Codex app-server did not return a thread ID",
       "unsupported: Thread response did not contain an ID."},
      {"thread id is a number", CodexScenario().result("thread/start", {{"thread", {{"id", 4}}}}),
       std::nullopt, "Codex app-server did not return a thread ID",
       "unsupported: Thread response did not contain an ID."},
  };
  for (const FailedStart& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so evidence and sessions of one case cannot satisfy the checks
    // of the next.
    CodexSessions s;
    // Only the app-server that never answers waits for the deadline, so the others keep the
    // default one: a loaded machine may be slow to start them.
    if (c.name == "never answers initialize") {
      s.registry->set_handshake_limit(std::chrono::milliseconds(300));
    }
    s.codex.script(c.scenario);
    EXPECT_EQ(s.start("s1", c.resume), failure(c.message));
    pid_t pid = stand_in_pid(s);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(testing::process_alive(pid));
    EXPECT_TRUE(s.registry->session_ids().empty());
    EXPECT_TRUE(s.shell->events().empty());
    EXPECT_EQ(evidence(s, "codex_session"), c.session_evidence);
    EXPECT_EQ(codex::start_codex_turn_request(*s.registry, "s1", "hi", {}, std::nullopt),
              failure("Codex session is not running"));
  }
}

TEST(CodexSessionStart, AnUnsupportedSkillsListIsNotAskedForAgain) {
  CodexSessions s;
  s.codex.script(CodexScenario()
                     .error("skills/list", -32601, "Method not found")
                     .error("model/list", -32000, "models are unavailable"));
  ASSERT_EQ(s.start("s1"), Outcome{});
  // Neither refused list fails the start; each one only goes without its event.
  EXPECT_EQ(s.kinds("s1"), (std::vector<std::string>{"thread/started", "account/rateLimits/read"}));
  // Code -32601 is JSON-RPC's "method not found", so the method counts as unsupported. The -32000
  // given for the models is a general error, which leaves that capability unverified with the
  // error text kept.
  EXPECT_EQ(evidence(s, "codex_skills"),
            "unsupported: The app-server does not support this method.");
  EXPECT_EQ(
      evidence(s, "codex_models"),
      R"(unverified: The method could not be verified: Codex app-server request failed: {"code":-32000,"message":"models are unavailable"})");

  // The refresh writes nothing: the next line the app-server gets is the interrupt, with id 10.
  EXPECT_EQ(codex::request_codex_skills(*s.registry, "s1"), Outcome{});
  EXPECT_TRUE(codex::interrupt_codex_turn_request(*s.registry, "s1", "t"));
  // Six lines of handshake and the interrupt make seven. Had the refresh been written, it would be
  // the seventh line and would have taken id 10 itself.
  auto lines = s.codex.wait_for_stdin_lines(7, std::chrono::seconds(30));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_TRUE(lines.back().starts_with(R"({"id":10,"method":"turn/interrupt")")) << lines.back();

  // A new session of the same executable skips the request and its event, nothing else.
  ASSERT_EQ(s.start("s2"), Outcome{});
  auto second = s.codex.wait_for_stdin_lines(5, std::chrono::seconds(30));
  // Without skills/list the handshake is five lines instead of six. The rate limits request keeps
  // id 5 even though one request fewer goes before it, so handshake ids are not closed up.
  ASSERT_EQ(second.size(), 5u);
  EXPECT_TRUE(second[2].starts_with(R"({"id":2,"method":"model/list")"));
  EXPECT_TRUE(second[4].starts_with(R"({"id":5,"method":"account/rateLimits/read")"));
}

TEST(CodexSessionStart, StartingUnderARunningIdStopsItsAppServerFirst) {
  CodexSessions s;
  ASSERT_EQ(s.start("s1"), Outcome{});
  pid_t first = stand_in_pid(s);
  ASSERT_EQ(s.start("s1"), Outcome{});
  // The old process must be gone by the time the second start returns.
  EXPECT_FALSE(testing::process_alive(first));
  ASSERT_EQ(s.codex.runs().size(), 2u);
  auto listed = codex::list_active_codex_sessions(*s.registry);
  // The new session replaces the old entry under the same id, and the listed pid has to be the
  // second one.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].pid, static_cast<std::uint32_t>(stand_in_pid(s)));
  EXPECT_NE(listed[0].pid, static_cast<std::uint32_t>(first));
}

}  // namespace
}  // namespace vellumark
