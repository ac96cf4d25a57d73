/*
 * Checks ClaudeStreamTranslator, which turns stream lines into events for a sink and calls the
 * session's hooks on the way. A test feeds raw lines in order to one translator, and the fake
 * hooks record what comes out, both by sort and in one shared log that shows the order between
 * hook calls and events. The translator keeps state between lines, namely the conversation id,
 * whether a turn is open and whether a wake-up is pending, so many tests depend on the sequence of
 * their lines and not just on each line alone.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_stream.h"
#include "claude/claude_stream_fake_hooks.h"
#include "support/deep_json.h"

namespace vellumark::claude {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReaderHooks;
using testing::RecordedCapability;

class StreamTranslatorTest : public ::testing::Test {
 protected:
  // Runs the lines through the same translator, so state left by one line, or by an earlier feed,
  // is in force for the next.
  void feed(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) translator.handle_line(line);
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> found;
    found.reserve(hooks.events.size());
    for (const ClaudeEvent& event : hooks.events) found.push_back(event.kind);
    return found;
  }

  // Must be declared before the translator: members are built in order and destroyed in reverse,
  // and the translator is given the hooks and a sink that captures their address.
  FakeReaderHooks hooks;
  ClaudeStreamTranslator translator{"panel-1", hooks, hooks.sink()};
};

// Compared with the output of dump(), so the text must stay compact, without spaces between
// members, as dump() writes it.
constexpr const char* kInit =
    R"({"type":"system","subtype":"init","session_id":"conv-1","tools":[]})";
constexpr const char* kAssistant =
    R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":"Hi"}]}})";
constexpr const char* kResult = R"({"type":"result","subtype":"success","result":"Done"})";
// The parent_tool_use_id is what sets this apart from kAssistant; with it the line yields its
// event but opens no turn.
constexpr const char* kSubagentAssistant =
    R"({"type":"assistant","parent_tool_use_id":"tool-9","message":{"role":"assistant","content":[{"type":"text","text":"sub"}]}})";
constexpr const char* kSubagentResult =
    R"({"type":"result","parent_tool_use_id":"tool-9","result":"sub done"})";
// Opens a turn before any assistant line arrives, because its role is assistant; the same event
// with the role user opens none.
constexpr const char* kMessageStart =
    R"({"type":"stream_event","event":{"type":"message_start","message":{"role":"assistant"}}})";

// Bad lines must neither throw nor yield an event. The trailing carriage return and spaces are
// JSON whitespace, so the last two lines still parse. No line carries a session id, hence the
// protocol stays unconfirmed.
TEST_F(StreamTranslatorTest, LinesWithoutAStringTypeAreDroppedAndReadingGoesOn) {
  feed({"", "plain text from the program", R"({"type":5})", "[1,2,3]", R"({"subtype":"x"})",
        "{\"type\":\"ping\"}\r", "{\"type\":\"pong\"}  "});
  EXPECT_EQ(kinds(), (std::vector<std::string>{"claude/ping", "claude/pong"}));
  EXPECT_TRUE(hooks.capabilities.empty());
  EXPECT_FALSE(translator.protocol_confirmed());
}

// A line nested far past any message (a relayed tool result, say) is dropped like any malformed
// line; the reader goes on with the next one.
TEST_F(StreamTranslatorTest, ALineNestedTooDeeplyIsDroppedAndReadingGoesOn) {
  // The single ping event at the end proves two things: no hostile line produced an event, and
  // none of them stopped the translator.
  std::vector<std::string> lines = testing::hostile_json_lines();
  lines.emplace_back(R"({"type":"ping"})");
  feed(lines);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"claude/ping"}));
}

TEST_F(StreamTranslatorTest, TheWholeLineIsTheDataInItsOwnMemberOrder) {
  // The members are not in alphabetical order. A plain nlohmann::json sorts its keys and would
  // dump alpha first, so the comparison fails if the line passes through one on its way to the
  // event.
  feed({R"({"zeta":1,"type":"custom","alpha":{"b":2,"a":1}})"});
  ASSERT_EQ(hooks.events.size(), 1U);
  const ClaudeEvent& event = hooks.events[0];
  EXPECT_EQ(event.sessionId, "panel-1");
  EXPECT_EQ(event.kind, "claude/custom");
  EXPECT_EQ(event.data.dump(), R"({"zeta":1,"type":"custom","alpha":{"b":2,"a":1}})");
  EXPECT_EQ(event.conversationId, std::nullopt);
  EXPECT_EQ(event.text, std::nullopt);
  EXPECT_EQ(event.requestId, std::nullopt);
  EXPECT_EQ(event.requestMethod, std::nullopt);
}

TEST_F(StreamTranslatorTest, AnInitLineConfirmsTheSessionAndNamesTheConversation) {
  // The status line has no id, yet it records claude_session and stores conv-1 a second time,
  // since the id from the init line is still known. It records no claude_handshake, which takes
  // the init subtype.
  feed({kInit, R"({"type":"system","subtype":"status"})", kAssistant});
  EXPECT_EQ(kinds(), (std::vector<std::string>{"session/started", "session/started", "turn/started",
                                               "assistant/message"}));
  // The later lines name no conversation, so their events show that the remembered id is attached.
  for (const ClaudeEvent& event : hooks.events) EXPECT_EQ(event.conversationId, "conv-1");
  EXPECT_EQ(hooks.events[0].data.dump(), kInit);
  EXPECT_TRUE(translator.protocol_confirmed());
  EXPECT_EQ(translator.conversation_id(), "conv-1");
  EXPECT_EQ(hooks.stored, (std::vector<std::string>{"conv-1", "conv-1"}));
  const std::vector<RecordedCapability> expected{
      {"claude_session", "supported",
       "Claude Code emitted a stream-json session event with an ID."},
      {"claude_handshake", "supported",
       "Claude Code emitted a session initialization event with an ID."},
      {"claude_session", "supported",
       "Claude Code emitted a stream-json session event with an ID."},
  };
  EXPECT_EQ(hooks.capabilities, expected);
  // The evidence and the table entry come before the event that reports the id.
  EXPECT_EQ(hooks.log[0], "capability claude_session");
  // Entry 1 is the claude_handshake record, whose place among the capabilities is covered by the
  // list above.
  EXPECT_EQ(hooks.log[2], "store conv-1");
  EXPECT_EQ(hooks.log[3], "event session/started");
}

struct SessionIdCase {
  std::string name;
  std::vector<std::string> lines;
  // The id on the last event, or no value when no string id has been seen so far.
  std::optional<std::string> last_conversation;
  bool confirmed;
  // Capability names in the order recorded over all lines of the case, so a two-line case lists
  // the first line's records too.
  std::vector<std::string> capabilities;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SessionIdCaptureTest : public StreamTranslatorTest,
                             public ::testing::WithParamInterface<SessionIdCase> {};

TEST_P(SessionIdCaptureTest, OnlyAStringIdReplacesTheConversation) {
  feed(GetParam().lines);
  ASSERT_FALSE(hooks.events.empty());
  EXPECT_EQ(hooks.events.back().kind, "session/started");
  EXPECT_EQ(hooks.events.back().conversationId, GetParam().last_conversation);
  EXPECT_EQ(translator.protocol_confirmed(), GetParam().confirmed);
  std::vector<std::string> recorded;
  recorded.reserve(hooks.capabilities.size());
  for (const RecordedCapability& capability : hooks.capabilities) {
    recorded.push_back(capability.capability);
  }
  EXPECT_EQ(recorded, GetParam().capabilities);
}

// A session_id that is present decides even when it is null, so the "x" in sessionId is not used
// and nothing is confirmed. With 7 after kInit the id stays conv-1, and that known id is enough to
// record both capabilities again, which makes four. "Init" is not "init": its id counts, but no
// handshake is recorded.
INSTANTIATE_TEST_SUITE_P(
    Lines, SessionIdCaptureTest,
    ::testing::Values(
        SessionIdCase{"CamelCaseIdWhenSnakeCaseIsAbsent",
                      {R"({"type":"system","subtype":"status","sessionId":"conv-2"})"},
                      "conv-2",
                      true,
                      {"claude_session"}},
        SessionIdCase{"NullSnakeCaseIdHidesTheCamelCaseOne",
                      {R"({"type":"system","subtype":"init","session_id":null,"sessionId":"x"})"},
                      std::nullopt,
                      false,
                      {}},
        SessionIdCase{"NoIdConfirmsNothing",
                      {R"({"type":"system","subtype":"init"})"},
                      std::nullopt,
                      false,
                      {}},
        SessionIdCase{"ANumberKeepsTheKnownId",
                      {kInit, R"({"type":"system","subtype":"init","session_id":7})"},
                      "conv-1",
                      true,
                      {"claude_session", "claude_handshake", "claude_session", "claude_handshake"}},
        SessionIdCase{"ALaterIdReplacesTheEarlier",
                      {kInit, R"({"type":"system","subtype":"compact","session_id":"conv-3"})"},
                      "conv-3",
                      true,
                      {"claude_session", "claude_handshake", "claude_session"}},
        SessionIdCase{"SubtypeIsCaseSensitive",
                      {R"({"type":"system","subtype":"Init","session_id":"conv-4"})"},
                      "conv-4",
                      true,
                      {"claude_session"}}),
    [](const auto& info) { return info.param.name; });

struct TurnCase {
  std::string name;
  std::vector<std::string> lines;
  std::vector<std::string> kinds;
};

class TurnTrackingTest : public StreamTranslatorTest,
                         public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTrackingTest, MainThreadAssistantStartsOpenTurns) {
  feed(GetParam().lines);
  EXPECT_EQ(kinds(), GetParam().kinds);
}

// In OneStartPerTurn the first kAssistant opens a turn, the second finds it open and kResult
// closes it, so the fourth line opens another. A subagent's result also yields turn/completed but
// leaves the main turn open, so the kAssistant after it gives no second turn/started. An assistant
// line needs both the assistant role and a content list to open a turn; message_start needs the
// role but no content.
INSTANTIATE_TEST_SUITE_P(
    Lines, TurnTrackingTest,
    ::testing::Values(
        TurnCase{"OneStartPerTurn",
                 {kAssistant, kAssistant, kResult, kAssistant},
                 {"turn/started", "assistant/message", "assistant/message", "turn/completed",
                  "turn/started", "assistant/message"}},
        TurnCase{"MessageStartOpensATurn",
                 {kMessageStart, kAssistant},
                 {"turn/started", "stream/message_start", "assistant/message"}},
        TurnCase{"SubagentLinesStartNoTurn",
                 {kSubagentAssistant, kSubagentResult},
                 {"assistant/message", "turn/completed"}},
        TurnCase{"SubagentResultLeavesTheMainTurnRunning",
                 {kAssistant, kSubagentResult, kAssistant},
                 {"turn/started", "assistant/message", "turn/completed", "assistant/message"}},
        TurnCase{
            "SidechainLinesStartNoTurn",
            {R"({"type":"assistant","isSidechain":true,"message":{"role":"assistant","content":[]}})"},
            {"assistant/message"}},
        TurnCase{"ContentThatIsNoListStartsNoTurn",
                 {R"({"type":"assistant","message":{"role":"assistant","content":"Hi"}})"},
                 {"assistant/message"}},
        TurnCase{
            "AnotherRoleStartsNoTurn",
            {R"({"type":"assistant","message":{"role":"user","content":[]}})",
             R"({"type":"stream_event","event":{"type":"message_start","message":{"role":"user"}}})"},
            {"assistant/message", "stream/message_start"}},
        TurnCase{"AResultWithoutATurnOnlyCompletes",
                 {kResult, kAssistant},
                 {"turn/completed", "turn/started", "assistant/message"}}),
    [](const auto& info) { return info.param.name; });

// The translator makes this event itself and does not copy it from a line. Its data is an empty
// object, not null, and its text stays unset although the line that caused it says "Hi".
TEST_F(StreamTranslatorTest, TurnStartedCarriesAnEmptyObject) {
  feed({kInit, kAssistant});
  ASSERT_EQ(hooks.events.size(), 3U);
  EXPECT_EQ(hooks.events[1].kind, "turn/started");
  EXPECT_EQ(hooks.events[1].data, Json::object());
  EXPECT_EQ(hooks.events[1].conversationId, "conv-1");
  EXPECT_EQ(hooks.events[1].text, std::nullopt);
}

struct EventCase {
  std::string name;
  std::string line;
  std::string kind;
  // No value and an empty string are different results: a delta whose text is "" is still a
  // message/delta with a text.
  std::optional<std::string> text;
  std::optional<std::string> request_id;
  // For a control request this is the subtype of the inner request. For the rate limits reply it
  // is get_usage, which the line itself does not contain.
  std::optional<std::string> request_method;
  // Empty: the whole line.
  std::string data;
};

class EventTableTest : public StreamTranslatorTest,
                       public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTableTest, EachTypeBecomesItsEvent) {
  const EventCase& expected = GetParam();
  feed({expected.line});
  ASSERT_FALSE(hooks.events.empty());
  // The last event is the one for the line itself; a turn/started caused by the same line would
  // come before it.
  const ClaudeEvent& event = hooks.events.back();
  EXPECT_EQ(event.kind, expected.kind);
  EXPECT_EQ(event.text, expected.text);
  EXPECT_EQ(event.requestId, expected.request_id);
  EXPECT_EQ(event.requestMethod, expected.request_method);
  // Comparing dumps checks the member order as well as the values. An expected "null" means a JSON
  // null, unlike the empty string, which selects the whole line.
  EXPECT_EQ(event.data.dump(), expected.data.empty() ? expected.line : expected.data);
}

// The data is the whole line except in two cases: a control request passes on its inner request,
// and the rate limits reply passes on the response inside its response. If that inner part is
// absent, the event is still made, with null data. For stream events the delta's text decides
// first, so even the type "odd" gives message/delta; without a text the kind is built from the
// event's type, or is stream/event when there is no string type. A request_id of 3 is no string
// and is left out.
INSTANTIATE_TEST_SUITE_P(
    Lines, EventTableTest,
    ::testing::Values(
        EventCase{"ResultText", kResult, "turn/completed", "Done", {}, {}, ""},
        EventCase{"ResultWithoutStringText",
                  R"({"type":"result","result":5})",
                  "turn/completed",
                  {},
                  {},
                  {},
                  ""},
        EventCase{
            "AssistantTextOfEveryElementWithText",
            R"({"type":"assistant","parent_tool_use_id":"t","message":{"role":"assistant","content":[{"type":"text","text":"a"},{"type":"thinking","text":"b"},{"type":"tool_use","text":3}]}})",
            "assistant/message",
            "ab",
            {},
            {},
            ""},
        EventCase{
            "DeltaText",
            R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"He"}}})",
            "message/delta",
            "He",
            {},
            {},
            ""},
        EventCase{"DeltaTextWhateverTheEventType",
                  R"({"type":"stream_event","event":{"type":"odd","delta":{"text":""}}})",
                  "message/delta",
                  "",
                  {},
                  {},
                  ""},
        EventCase{
            "DeltaWithoutText",
            R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"partial_json":"{"}}})",
            "stream/content_block_delta",
            {},
            {},
            {},
            ""},
        EventCase{"StreamEventWithoutEvent",
                  R"({"type":"stream_event"})",
                  "stream/event",
                  {},
                  {},
                  {},
                  ""},
        EventCase{"StreamEventWithoutStringEventType",
                  R"({"type":"stream_event","event":{"type":1}})",
                  "stream/event",
                  {},
                  {},
                  {},
                  ""},
        EventCase{
            "ControlRequest",
            R"({"type":"control_request","request_id":"req-1","request":{"subtype":"can_use_tool","tool_name":"Bash"}})",
            "interaction/request",
            {},
            "req-1",
            "can_use_tool",
            R"({"subtype":"can_use_tool","tool_name":"Bash"})"},
        EventCase{"ControlRequestWithoutRequest",
                  R"({"type":"control_request","request_id":3})",
                  "interaction/request",
                  {},
                  {},
                  {},
                  "null"},
        EventCase{
            "RateLimitsReply",
            R"({"type":"control_response","response":{"request_id":"vellumark-rate-limits","subtype":"success","response":{"five_hour":{"z":1,"a":2}}}})",
            "account/rateLimits",
            {},
            "vellumark-rate-limits",
            "get_usage",
            R"({"five_hour":{"z":1,"a":2}})"},
        EventCase{
            "RateLimitsReplyWithoutResponse",
            R"({"type":"control_response","response":{"request_id":"vellumark-rate-limits","subtype":"error"}})",
            "account/rateLimits",
            {},
            "vellumark-rate-limits",
            "get_usage",
            "null"},
        EventCase{
            "ReplyNobodyWaitsFor",
            R"({"type":"control_response","response":{"request_id":"vellumark-mcp-4","subtype":"success"}})",
            "claude/control_response",
            {},
            {},
            {},
            ""},
        EventCase{"ReplyWithoutId",
                  R"({"type":"control_response","content":[{"text":"x"}]})",
                  "claude/control_response",
                  "x",
                  {},
                  {},
                  ""},
        EventCase{
            "AnyOtherType",
            R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","text":"out"}]}})",
            "claude/user",
            "out",
            {},
            {},
            ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(StreamTranslatorTest, AControlRequestIsForwardedAndNeverAnswered) {
  feed({R"({"type":"control_request","request_id":"req-1","request":{"subtype":"can_use_tool"}})"});
  // The log holds hook calls as well as events, so a single entry shows that the request caused no
  // delivery, store or other recorded call.
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"event interaction/request"}));
}

TEST_F(StreamTranslatorTest, AWaitedReplyGoesToItsWaiterAndEmitsNothing) {
  hooks.waiting = {"vellumark-mcp-1"};
  const std::string reply =
      R"({"type":"control_response","response":{"subtype":"success","request_id":"vellumark-mcp-1","response":{"servers":[]}}})";
  // The fake erases an id when it accepts a reply, so it takes the first copy and refuses the
  // second.
  feed({reply, reply});
  ASSERT_EQ(hooks.delivered.size(), 1U);
  EXPECT_EQ(hooks.delivered[0].dump(), reply);
  // The second copy came after the waiter was served: an ordinary line.
  EXPECT_EQ(kinds(), (std::vector<std::string>{"claude/control_response"}));
  EXPECT_EQ(hooks.events[0].data.dump(), reply);
}

// Without a waiter this id gives account/rateLimits. The waiter is asked first and takes the line,
// so no event is made.
TEST_F(StreamTranslatorTest, AWaitedRateLimitsIdIsRoutedBeforeTheTable) {
  hooks.waiting = {"vellumark-rate-limits"};
  feed({R"({"type":"control_response","response":{"request_id":"vellumark-rate-limits"}})"});
  EXPECT_EQ(hooks.delivered.size(), 1U);
  EXPECT_TRUE(hooks.events.empty());
}

TEST_F(StreamTranslatorTest, OnlyControlResponsesWithAStringIdAreOffered) {
  // Both ids are waited for, so an offer of either would be accepted and show up in delivered. The
  // number 7 is not turned into "7", a control_request is no reply, and a request_id outside the
  // response object is not looked up.
  hooks.waiting = {"7", "req-1"};
  feed({R"({"type":"control_response","response":{"request_id":7}})",
        R"({"type":"control_request","request_id":"req-1","request":{}})",
        R"({"type":"control_response","request_id":"req-1"})"});
  EXPECT_TRUE(hooks.delivered.empty());
  EXPECT_EQ(kinds(), (std::vector<std::string>{"claude/control_response", "interaction/request",
                                               "claude/control_response"}));
}

TEST_F(StreamTranslatorTest, EveryResultAsksForTheLimitsBeforeItCompletes) {
  // The subagent's result counts as well, which gives two requests for one main turn. Each request
  // is logged just before its own turn/completed, so the two must not be swapped or merged.
  feed({kAssistant, kSubagentResult, kResult});
  EXPECT_EQ(hooks.rate_limit_requests, 2);
  EXPECT_EQ(hooks.log, (std::vector<std::string>{"event turn/started", "event assistant/message",
                                                 "rate limits", "event turn/completed",
                                                 "rate limits", "event turn/completed"}));
}

// The tool_use line alone changes nothing; the schedule is reported once the result with the same
// id, w1, confirms it, and ahead of that line's own claude/user event. The wake-up outlives the
// end of the turn: kResult leaves it pending, and the next kAssistant clears it just before its
// turn/started.
TEST_F(StreamTranslatorTest, AConfirmedWakeUpIsReportedAndClearedByTheNextTurn) {
  feed(
      {R"json({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":"w1","name":"ScheduleWakeup","input":{"delaySeconds":300}}]}})json",
       R"json({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"w1","content":"Next wakeup scheduled for 10:05:00 (in 300s)"}]}})json",
       kResult, kAssistant});
  EXPECT_EQ(kinds(),
            (std::vector<std::string>{"turn/started", "assistant/message", "schedule/changed",
                                      "claude/user", "turn/completed", "schedule/changed",
                                      "turn/started", "assistant/message"}));
  EXPECT_EQ(hooks.events[2].data.dump(), R"({"pending":true})");
  EXPECT_EQ(hooks.events[5].data.dump(), R"({"pending":false})");
  const std::vector<RecordedCapability> expected{
      {"claude_scheduled_wakeup", "supported",
       "Validated ScheduleWakeup input and its successful correlated result."}};
  // One record, although the schedule changed twice: clearing the wake-up adds no evidence.
  EXPECT_EQ(hooks.capabilities, expected);
}

// The stop goes through the same pairing of tool_use and tool_result by id, but reports pending as
// false. With nothing pending afterwards, the next turn starts without a second schedule/changed,
// unlike after a confirmed wake-up.
TEST_F(StreamTranslatorTest, AConfirmedStopIsReported) {
  feed(
      {R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":"w1","name":"ScheduleWakeup","input":{"stop":true}}]}})",
       R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"w1","content":"Loop stopped: no further dynamic-loop wakeups scheduled."}]}})",
       kResult, kAssistant});
  EXPECT_EQ(kinds(), (std::vector<std::string>{"turn/started", "assistant/message",
                                               "schedule/changed", "claude/user", "turn/completed",
                                               "turn/started", "assistant/message"}));
  EXPECT_EQ(hooks.events[2].data.dump(), R"({"pending":false})");
}

TEST_F(StreamTranslatorTest, EventsCarryTheConversationKnownWhenTheyAreMade) {
  // The assistant line comes before the init line here and makes two events, turn/started and
  // assistant/message. Both stay without a conversation, as an id learned later is not filled in.
  // The init line's own event already carries conv-1, because the id is taken from the line before
  // its event is made.
  feed({kAssistant, kInit, kResult});
  ASSERT_EQ(hooks.events.size(), 4U);
  EXPECT_EQ(hooks.events[0].conversationId, std::nullopt);
  EXPECT_EQ(hooks.events[1].conversationId, std::nullopt);
  EXPECT_EQ(hooks.events[2].conversationId, "conv-1");
  EXPECT_EQ(hooks.events[3].conversationId, "conv-1");
}

}  // namespace
}  // namespace vellumark::claude
