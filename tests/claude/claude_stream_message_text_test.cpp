/*
 * Checks two readers of a parsed stream line: extract_claude_message_text, which joins the texts
 * of a content list or gives no value, and is_main_thread_transcript_entry, which tells the main
 * thread's entries from a subagent's. Both run over tables of raw JSON, so each case shows the
 * exact input shape that decides its answer.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_stream.h"

namespace vellumark::claude {
namespace {

using Json = nlohmann::ordered_json;

struct TextCase {
  std::string name;
  std::string line;
  // No value, as opposed to an empty string, when there is nothing to join; a list whose texts are
  // all empty ends here too.
  std::optional<std::string> text;
};

class MessageTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MessageTextTest, TextFieldsOfTheContentListAreJoined) {
  const Json line = Json::parse(GetParam().line);
  EXPECT_EQ(extract_claude_message_text(line), GetParam().text);
  // Records read without member order give the same text.
  EXPECT_EQ(extract_claude_message_text(nlohmann::json::parse(GetParam().line)), GetParam().text);
}

// In the first case "a" and "b" are joined because the text field counts, whatever the element's
// type; the image has no text, "c" is no object and 7 is no string. The line's own content is the
// fallback when the message is no object or lacks content, but a message content of the wrong type
// still blocks it.
INSTANTIATE_TEST_SUITE_P(
    Lines, MessageTextTest,
    ::testing::Values(
        TextCase{
            "MessageContent",
            R"({"message":{"content":[{"type":"text","text":"a"},{"type":"image"},{"type":"tool_result","text":"b"},"c",{"text":7}]}})",
            "ab"},
        TextCase{"OwnContentWithoutAMessage", R"({"content":[{"text":"own"}]})", "own"},
        TextCase{"OwnContentWhenTheMessageIsNoObject",
                 R"({"message":"hi","content":[{"text":"own"}]})", "own"},
        TextCase{"OwnContentWhenTheMessageHasNone",
                 R"({"message":{"role":"user"},"content":[{"text":"own"}]})", "own"},
        TextCase{"MessageContentWinsEvenWhenItIsNoList",
                 R"({"message":{"content":"plain"},"content":[{"text":"own"}]})", std::nullopt},
        TextCase{"StringContent", R"({"content":"plain"})", std::nullopt},
        TextCase{"EmptyTexts", R"({"content":[{"text":""},{"type":"text"}]})", std::nullopt},
        TextCase{"NoContent", R"({"type":"result"})", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct MainThreadCase {
  std::string name;
  std::string entry;
  bool main;
};

class MainThreadTest : public ::testing::TestWithParam<MainThreadCase> {};

TEST_P(MainThreadTest, SubagentMarksMakeAnEntryASubagents) {
  EXPECT_EQ(is_main_thread_transcript_entry(Json::parse(GetParam().entry)), GetParam().main);
}

// An id marks a subagent by being set: null and "" do not count, but 0 and false do. isSidechain
// instead needs the boolean true, so the string "true" leaves the entry on the main thread.
INSTANTIATE_TEST_SUITE_P(
    Entries, MainThreadTest,
    ::testing::Values(MainThreadCase{"Plain", R"({"type":"assistant"})", true},
                      MainThreadCase{"NullParent", R"({"parent_tool_use_id":null})", true},
                      MainThreadCase{"EmptyParent", R"({"parent_tool_use_id":""})", true},
                      MainThreadCase{"Parent", R"({"parent_tool_use_id":"t1"})", false},
                      MainThreadCase{"CamelParent", R"({"parentToolUseId":"t1"})", false},
                      MainThreadCase{"AgentId", R"({"agent_id":"a"})", false},
                      MainThreadCase{"CamelAgentId", R"({"agentId":"a"})", false},
                      MainThreadCase{"NonStringMarkIsSet", R"({"agentId":0})", false},
                      MainThreadCase{"FalseMarkIsSet", R"({"agent_id":false})", false},
                      MainThreadCase{"Sidechain", R"({"isSidechain":true})", false},
                      MainThreadCase{"NotSidechain", R"({"isSidechain":false})", true},
                      MainThreadCase{"SidechainAsText", R"({"isSidechain":"true"})", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumark::claude
