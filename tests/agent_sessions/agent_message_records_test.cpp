/*
 * Encodes a reply of two messages and compares the entire JSON text, which pins down key order,
 * escaping and the form of absent values together.
 */
#include "agent_sessions/agent_message_records.h"

#include <gtest/gtest.h>

namespace vellumark::agent_sessions {
namespace {

// One message fills the activity fields and the other the text and image path, so most keys appear
// both set and unset. An unset optional becomes null, an unset text "" and an unset list []. That
// keeps an agentActive of false apart from one that was not given.
TEST(AgentMessageRecords, EveryKeyIsWrittenInOrderWithAbsentValuesAsNull) {
  AgentMessage change{
      .id = "patch-1",
      .role = "activity",
      .activityKind = "fileChange",
      .activityTitle = "File changes",
      .activityStatus = "completed",
      .activityFiles =
          {{.path = "a.txt",
            .additions = 2,
            .deletions = 1,
            .hunks = {{.index = 0, .header = "@@ -1 +1,2 @@", .additions = 2, .deletions = 1}}}},
      .agentActive = false,
      .occurredAt = "2026-01-02T03:04:05Z"};
  AgentMessage plain{
      .id = "transcript-3", .role = "user", .text = "fix \"it\"", .imagePaths = {"/tmp/a.png"}};
  AgentSessionMessages reply{.revision = 7, .messages = {change, plain}};
  // The adjacent raw strings join into one line of JSON. Inside them a backslash stands for
  // itself, so the escaped quotes are what the encoder has to write.
  EXPECT_EQ(records::encode(reply).value(),
            R"({"revision":7,"messages":[)"
            R"({"id":"patch-1","role":"activity","text":"","activityKind":"fileChange",)"
            R"("activityTitle":"File changes","activityDetail":null,"activityOutput":null,)"
            R"("activityStatus":"completed","activityFiles":[{"path":"a.txt","additions":2,)"
            R"("deletions":1,"hunks":[{"index":0,"header":"@@ -1 +1,2 @@","additions":2,)"
            R"("deletions":1}]}],"imagePaths":[],"agentLabel":null,"agentId":null,)"
            R"("agentActive":false,"occurredAt":"2026-01-02T03:04:05Z"},)"
            R"({"id":"transcript-3","role":"user","text":"fix \"it\"","activityKind":null,)"
            R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
            R"("activityStatus":null,"activityFiles":[],"imagePaths":["/tmp/a.png"],)"
            R"("agentLabel":null,"agentId":null,"agentActive":null,"occurredAt":""}]})");
}

}  // namespace
}  // namespace vellumark::agent_sessions
