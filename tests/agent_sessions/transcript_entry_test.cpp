/*
 * Checks how one parsed session-file line becomes an item for the interface, or none. Most tests
 * feed tables through expect_items, which calls converted for each row and compares the item's
 * whole JSON text, so a changed default, field order or null shows up. The rows cover messages,
 * task notifications, hand-backs, compactions, commands and file changes. The last two tests look
 * beside that path: one at the capability record that a finished task notification leaves behind,
 * the other at the hand-back parser called directly.
 */
#include "agent_sessions/transcript_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent_sessions/agent_message_records.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark::agent_sessions {
namespace {

using Json = nlohmann::json;

// What the interface receives for one session-file line: the item's JSON, or "none".
std::string converted(std::string_view agent, std::string_view line, std::uint64_t number) {
  // Json::parse throws on malformed text, so each row must be valid JSON by itself. Broken lines
  // have to be dealt with before the converter is reached.
  auto item = transcript_entry_to_items(agent, Json::parse(line), number);
  // The encoded text is compared as a string, which pins the order of the fields and the
  // difference between null, an empty string and an empty list.
  return item ? records::encode(*item).value() : "none";
}

// The views point into string literals, which live as long as the program. A row built from a
// temporary std::string would dangle. The number is the line's position in the session file, and
// it names items that have no id of their own.
struct Case {
  std::string_view agent;
  std::string_view line;
  std::uint64_t number;
  std::string_view item;
};

void expect_items(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A failed row is reported with its agent and line, and the remaining rows still run.
    EXPECT_EQ(converted(c.agent, c.line, c.number), c.item) << c.agent << " " << c.line;
  }
}

// A search path of the test's own, so a task notification looks up no installed Claude Code.
class TranscriptEntry : public testing::StandInTools {};

TEST_F(TranscriptEntry, ClaudeMessagesKeepTheirTextIdsAndImagesAndDropInjectedText) {
  // Image paths are copied out of the image tags, but the text keeps the tag and its outer spaces
  // and newline. A missing timestamp becomes an empty string, not null. Text that the agent's
  // program put in, such as the environment context or the interruption notice, yields no item.
  // Neither does blank or missing content, a type other than user or assistant, or an unknown
  // agent.
  expect_items({
      {"claude",
       R"({"type":"assistant","uuid":"u1","timestamp":"2026-01-01T00:00:01Z","message":)"
       R"({"id":"msg_1","role":"assistant","content":[{"type":"text","text":"Done."}]}})",
       3,
       R"({"id":"msg_1","role":"assistant","text":"Done.","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":"2026-01-01T00:00:01Z"})"},
      // Only tool-use blocks: no text part, no item.
      {"claude",
       R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Bash"}]}})",
       3, "none"},
      {"claude",
       R"({"type":"user","uuid":"u2","message":{"role":"user","content":[)"
       R"({"type":"text","text":"  see <image path=\"/tmp/a.png\">\n"}]}})",
       4,
       R"({"id":"u2","role":"user","text":"  see <image path=\"/tmp/a.png\">\n",)"
       R"("activityKind":null,"activityTitle":null,"activityDetail":null,)"
       R"("activityOutput":null,"activityStatus":null,"activityFiles":[],)"
       R"("imagePaths":["/tmp/a.png"],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":""})"},
      // Without an id of its own the line number names it; an id that is no string counts as none.
      {"claude", R"({"type":"user","message":{"id":7,"content":"fix the build"},"uuid":"u"})", 7,
       R"({"id":"transcript-7","role":"user","text":"fix the build","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"claude", R"({"type":"user","message":{"content":"<environment_context>x"}})", 1, "none"},
      {"claude", R"({"type":"user","message":{"content":"[Request interrupted by user]"}})", 1,
       "none"},
      {"claude", R"({"type":"system","message":{"content":"hello"}})", 1, "none"},
      {"claude", R"({"type":"user","message":{"content":"   "}})", 1, "none"},
      {"claude", R"({"type":"user","message":{"role":"user"}})", 1, "none"},
      {"gemini", R"({"type":"user","message":{"content":"hello"}})", 1, "none"},
  });
}

// Three outcomes are possible for the same tag. With a task-notification origin, a tool call's id
// and a finished status, the line is consumed and gives no item, even with white space around the
// tag. Without a tool call's id, a summary makes it a background report. What fits neither is
// shown as an ordinary user prompt with its tags intact.
TEST_F(TranscriptEntry, ClaudeTaskNotificationsAreConsumedReportedOrKeptAsPrompts) {
  // A report takes its title from the summary and its output from the system reminder, both
  // trimmed: " Review done " becomes "Review done". Without a reminder the output is null. The id
  // is background-review- followed by the uuid, or by the line number when there is none, as in
  // background-review-9. The closing task-notification tag may be missing, as the rows with the
  // summary "s" show.
  expect_items({
      // Finished: consumed.
      {"claude",
       R"({"type":"user","origin":{"kind":"task-notification"},"message":{"content":)"
       R"(" <task-notification><task-id>t1</task-id><tool-use-id>tu1</tool-use-id>)"
       R"(<status>completed</status></task-notification>\n"}})",
       2, "none"},
      // Still running: not consumed; the injected-context test lets it through as a prompt.
      {"claude",
       R"({"type":"user","origin":{"kind":"task-notification"},"uuid":"u5","message":)"
       R"({"content":"<task-notification><task-id>t1</task-id><tool-use-id>tu1</tool-use-id>)"
       R"(<status>running</status></task-notification>"}})",
       2,
       R"({"id":"u5","role":"user","text":"<task-notification><task-id>t1</task-id>)"
       R"(<tool-use-id>tu1</tool-use-id><status>running</status></task-notification>",)"
       R"("activityKind":null,"activityTitle":null,"activityDetail":null,)"
       R"("activityOutput":null,"activityStatus":null,"activityFiles":[],"imagePaths":[],)"
       R"("agentLabel":null,"agentId":null,"agentActive":null,"occurredAt":""})"},
      // A background task's report, without a tool call's id.
      {"claude",
       R"({"type":"user","uuid":"u3","timestamp":"T","message":{"content":[{"type":"text",)"
       R"("text":"<task-notification><task-id>b</task-id><summary> Review done </summary>)"
       R"(</task-notification>\n<system-reminder> read it </system-reminder>"}]}})",
       9,
       R"({"id":"background-review-u3","role":"activity","text":"",)"
       R"("activityKind":"backgroundReview","activityTitle":"Review done",)"
       R"("activityDetail":null,"activityOutput":"read it","activityStatus":"completed",)"
       R"("activityFiles":[],"imagePaths":[],"agentLabel":null,"agentId":null,)"
       R"("agentActive":null,"occurredAt":"T"})"},
      {"claude",
       R"({"type":"user","message":{"content":"<task-notification><summary>s</summary>"}})", 9,
       R"({"id":"background-review-9","role":"activity","text":"",)"
       R"("activityKind":"backgroundReview","activityTitle":"s","activityDetail":null,)"
       R"("activityOutput":null,"activityStatus":"completed","activityFiles":[],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":""})"},
      // With a tool call's id it is no background report.
      {"claude",
       R"({"type":"user","message":{"content":"<task-notification><tool-use-id>x</tool-use-id>)"
       R"(<summary>s</summary>"}})",
       4,
       R"({"id":"transcript-4","role":"user","text":"<task-notification><tool-use-id>x)"
       R"(</tool-use-id><summary>s</summary>","activityKind":null,"activityTitle":null,)"
       R"("activityDetail":null,"activityOutput":null,"activityStatus":null,)"
       R"("activityFiles":[],"imagePaths":[],"agentLabel":null,"agentId":null,)"
       R"("agentActive":null,"occurredAt":""})"},
  });
}

// Stripping a report drops the heading line and takes the shared indent from the rest, so "  line
// one" and "    nested" become "line one" and "  nested". The empty line between them does not
// count as unindented. If some line has no indent, nothing is stripped and the heading stays too.
// The message content is ignored once the origin gives a hand-back.
TEST_F(TranscriptEntry, HandBacksAndCompactionsOfClaude) {
  // The label shows at most 8 characters of the sender, counted as characters and not bytes: ten
  // Greek letters are cut to the first eight, and agent-ab, exactly eight long, stays whole.
  // agentId keeps the full value. A blank senderTaskId gives way to "from". A compaction puts its
  // summary in activityOutput and leaves text empty, and without a uuid it is named after its
  // line, as in compaction-3.
  expect_items({
      // An indented report loses one indent; a sender shorter than 8 characters labels whole.
      {"claude",
       R"({"type":"user","uuid":"h1","origin":{"kind":"peer","senderTaskId":"agent-ab",)"
       R"("handback":true,"body":"[Subagent hand-back] Task x. The report follows:\n)"
       R"(  line one\n\n    nested"},"message":{"content":"ignored"}})",
       6,
       R"({"id":"h1","role":"assistant","text":"line one\n\n  nested","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],)"
       R"("agentLabel":"Claude · agent-ab","agentId":"agent-ab","agentActive":null,)"
       R"("occurredAt":""})"},
      // One unindented line keeps the whole body; the role is still "assistant".
      {"claude",
       R"({"type":"user","origin":{"kind":"peer","senderTaskId":" ","from":)"
       R"("αβγδεζηθικ","handback":true,"body":"[Subagent hand-back] The report follows:\n)"
       R"(  fine\nnot indented"},"message":{"content":"x"}})",
       6,
       R"({"id":"transcript-6","role":"assistant","text":"[Subagent hand-back] The report )"
       R"(follows:\n  fine\nnot indented","activityKind":null,"activityTitle":null,)"
       R"("activityDetail":null,"activityOutput":null,"activityStatus":null,)"
       R"("activityFiles":[],"imagePaths":[],"agentLabel":"Claude · αβγδεζηθ",)"
       R"("agentId":"αβγδεζηθικ","agentActive":null,"occurredAt":""})"},
      // A peer without a body is no hand-back and its content is read as usual.
      {"claude",
       R"({"type":"user","origin":{"kind":"peer","from":"a"},"message":{"content":"hi"}})", 1,
       R"({"id":"transcript-1","role":"user","text":"hi","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      // A summary whose message has no content is still a marker.
      {"claude", R"({"type":"user","isCompactSummary":true,"uuid":"c1","message":{}})", 2,
       R"({"id":"c1","role":"activity","text":"","activityKind":"compaction",)"
       R"("activityTitle":"Claude compacted session.","activityDetail":null,)"
       R"("activityOutput":null,"activityStatus":"completed","activityFiles":[],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":""})"},
      {"claude",
       R"({"type":"user","isCompactSummary":true,"timestamp":"T","message":{"content":"sum"}})", 3,
       R"({"id":"compaction-3","role":"activity","text":"","activityKind":"compaction",)"
       R"("activityTitle":"Claude compacted session.","activityDetail":null,)"
       R"("activityOutput":"sum","activityStatus":"completed","activityFiles":[],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":"T"})"},
  });
}

// Content may be a plain string or a list of parts. Parts are joined with a newline, and one
// without "text" gives its "content" instead, so "fix it" and "now" become two lines. The id comes
// from the payload, or else from the line number. Injected environment context is dropped here as
// it is for claude.
TEST_F(TranscriptEntry, CodexMessagesAndCompactions) {
  // For a compaction the message must be present, though it may be blank: " " still gives a marker
  // with a null output, while an empty payload gives no item. This differs from claude, where the
  // summary flag is enough even when the message is empty.
  expect_items({
      {"codex",
       R"({"type":"response_item","timestamp":"T1","payload":{"type":"message","role":"user",)"
       R"("content":[{"type":"input_text","text":"fix it"},{"content":"now"}]}})",
       2,
       R"({"id":"transcript-2","role":"user","text":"fix it\nnow","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":"T1"})"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"message","role":"assistant","id":"m1",)"
       R"("content":[{"type":"output_text","text":"ok"}]}})",
       2,
       R"({"id":"m1","role":"assistant","text":"ok","activityKind":null,)"
       R"("activityTitle":null,"activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"message","role":"user","content":)"
       R"("<environment_context><cwd>/w</cwd></environment_context>"}})",
       1, "none"},
      {"codex", R"({"type":"response_item","payload":{"type":"reasoning","role":"assistant"}})", 1,
       "none"},
      {"codex", R"({"type":"event_msg"})", 1, "none"},
      {"codex", R"({"type":"compacted","uuid":"k","payload":{"message":"summary"}})", 4,
       R"({"id":"k","role":"activity","text":"","activityKind":"compaction",)"
       R"("activityTitle":"Codex compacted session.","activityDetail":null,)"
       R"("activityOutput":"summary","activityStatus":"completed","activityFiles":[],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":""})"},
      {"codex", R"({"type":"compacted","payload":{"message":" "}})", 4,
       R"({"id":"compaction-4","role":"activity","text":"","activityKind":"compaction",)"
       R"("activityTitle":"Codex compacted session.","activityDetail":null,)"
       R"("activityOutput":null,"activityStatus":"completed","activityFiles":[],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":""})"},
      {"codex", R"({"type":"compacted","payload":{}})", 4, "none"},
  });
}

// The input is script text, not JSON. The converter looks for tools.exec_command( or
// tools.write_stdin( and reads the object that follows, with or without spaces around it; cmd
// becomes the title and workdir the detail. There is no item when the tool has another name such
// as shell, when the call is left open, when cmd is missing, or when the tools. prefix is absent.
TEST_F(TranscriptEntry, CodexCommandsReadTheirToolCallArgumentsAndOutputs) {
  // A call and its output arrive on separate lines and share the id tool-call_1, which is what
  // ties them together. The output's item therefore has an empty title. A call without an id is
  // named after its line, as in activity-5, but an output without one has nothing to belong to and
  // is dropped. Rows use the raw-string delimiter j where their text holds a parenthesis followed
  // by a quote, which would end a plain raw string early.
  expect_items({
      // Braces inside the JSON strings of the call do not close its object.
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call","name":"exec",)"
       R"("call_id":"call_1","status":"completed","input":"const r = await )"
       R"(tools.exec_command({\"cmd\":\"echo '}' \\\"{\\\" && ls\",\"workdir\":\"/w\"});"}})",
       5,
       R"({"id":"tool-call_1","role":"activity","text":"","activityKind":"command",)"
       R"("activityTitle":"echo '}' \"{\" && ls","activityDetail":"/w","activityOutput":null,)"
       R"("activityStatus":"completed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex",
       R"({"type":"response_item","timestamp":"T","payload":{"type":"custom_tool_call",)"
       R"j("name":"write_stdin","input":"tools.write_stdin( {\"cmd\":\"y\"} )"}})j",
       5,
       R"({"id":"activity-5","role":"activity","text":"","activityKind":"command",)"
       R"("activityTitle":"y","activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":null,"activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":"T"})"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call","name":"shell",)"
       R"j("input":"tools.exec_command({\"cmd\":\"ls\"})"}})j",
       5, "none"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call","name":"exec",)"
       R"("input":"tools.exec_command({\"cmd\":\"ls\""}})",
       5, "none"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call","name":"exec",)"
       R"j("input":"tools.exec_command({\"workdir\":\"/w\"})"}})j",
       5, "none"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call","name":"exec",)"
       R"j("input":"exec_command({\"cmd\":\"ls\"})"}})j",
       5, "none"},
      // An empty string output is an output; parts without text are none.
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call_output",)"
       R"("call_id":"call_1","output":""}})",
       6,
       R"({"id":"tool-call_1","role":"activity","text":"","activityKind":"command",)"
       R"("activityTitle":"","activityDetail":null,"activityOutput":"",)"
       R"("activityStatus":"completed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call_output",)"
       R"("call_id":"c","output":[{"type":"image"}]}})",
       6, "none"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call_output",)"
       R"("callId":"c2","output":[{"text":"a"},{"content":"b"}]}})",
       6,
       R"({"id":"tool-c2","role":"activity","text":"","activityKind":"command",)"
       R"("activityTitle":"","activityDetail":null,"activityOutput":"a\nb",)"
       R"("activityStatus":"completed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex",
       R"({"type":"response_item","payload":{"type":"custom_tool_call_output","output":"x"}})", 6,
       "none"},
  });
}

// In a.txt the lines +x and +y count, giving 2 additions, and -q gives 1 deletion. Lines that
// begin with +++ or --- are left out, even +++z inside a hunk. +x stands before the first hunk, so
// it counts for the file but for no hunk, and the hunks' additions add up to 1, not 2. The diff
// may be under "diff" or "unified_diff"; c.txt has neither and is listed with zeros.
TEST_F(TranscriptEntry, CodexFileChangesCountTheirDiffsAndPatchResultsTheirOutcome) {
  // The item type is accepted as fileChange and as FileChange. An empty list of changes still
  // gives an item, named after its line and taken as completed when no status is given. A patch
  // result counts as failed when success is false and as completed when that field is absent. Its
  // output is stdout, or null when that is blank.
  expect_items({
      // Files in byte order of their names; header lines and lines before a hunk as the rules say.
      {"codex",
       R"({"type":"event_msg","timestamp":"T","payload":{"type":"item_completed","item":)"
       R"({"type":"fileChange","id":"fc1","status":"applied","changes":{)"
       R"("b.txt":{"unified_diff":"@@ -1 +1 @@\n-a\n+b\n"},)"
       R"("a.txt":{"diff":"--- a\n+++ b\n+x\r\n@@ -0,0 +1,2 @@\n+y\n+++z\n@@ -9 +9 @@\n-q"},)"
       R"("c.txt":{}}}}})",
       8,
       R"({"id":"fc1","role":"activity","text":"","activityKind":"fileChange",)"
       R"("activityTitle":"File changes","activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":"applied","activityFiles":[)"
       R"({"path":"a.txt","additions":2,"deletions":1,"hunks":[)"
       R"({"index":0,"header":"@@ -0,0 +1,2 @@","additions":1,"deletions":0},)"
       R"({"index":1,"header":"@@ -9 +9 @@","additions":0,"deletions":1}]},)"
       R"({"path":"b.txt","additions":1,"deletions":1,"hunks":[)"
       R"({"index":0,"header":"@@ -1 +1 @@","additions":1,"deletions":1}]},)"
       R"({"path":"c.txt","additions":0,"deletions":0,"hunks":[]}],)"
       R"("imagePaths":[],"agentLabel":null,"agentId":null,"agentActive":null,)"
       R"("occurredAt":"T"})"},
      {"codex",
       R"({"type":"event_msg","payload":{"type":"item_completed","item":)"
       R"({"type":"FileChange","changes":[]}}})",
       8,
       R"({"id":"file-change-8","role":"activity","text":"","activityKind":"fileChange",)"
       R"("activityTitle":"File changes","activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":"completed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex",
       R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"command"}}})", 8,
       "none"},
      {"codex",
       R"({"type":"event_msg","payload":{"type":"patch_apply_end","call_id":"p1",)"
       R"("success":false,"stdout":"rejected"}})",
       9,
       R"({"id":"patch-p1","role":"activity","text":"","activityKind":"fileChange",)"
       R"("activityTitle":"File changes","activityDetail":null,"activityOutput":"rejected",)"
       R"("activityStatus":"failed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
      {"codex", R"({"type":"event_msg","payload":{"type":"patch_apply_end","stdout":"  "}})", 9,
       R"({"id":"patch-9","role":"activity","text":"","activityKind":"fileChange",)"
       R"("activityTitle":"File changes","activityDetail":null,"activityOutput":null,)"
       R"("activityStatus":"completed","activityFiles":[],"imagePaths":[],"agentLabel":null,)"
       R"("agentId":null,"agentActive":null,"occurredAt":""})"},
  });
}

// A finished notification gives no item, but reading it has a side effect: it records that the
// installed program supports such notifications, together with the program's version.
TEST_F(TranscriptEntry, FinishedTaskNotificationsRecordEvidenceReadingTheVersionOnce) {
  const std::string claude = versioned("claude", "2.0.1 (Claude Code)").string();
  // The status here is "failed", which counts as finished just as "completed" does in the table
  // above. The text sits in a content part this time, not in a plain string.
  const Json finished =
      Json::parse(R"({"type":"user","origin":{"kind":"task-notification"},"message":{"content":[)"
                  R"({"type":"text","text":"<task-notification><task-id>t</task-id><tool-use-id>u)"
                  R"(</tool-use-id><status>failed</status></task-notification>"}]}})");
  // The same record is converted a thousand times with different line numbers. Were the version
  // read for each one, a long transcript would start the program again and again.
  for (std::uint64_t line = 0; line < 1'000; ++line) {
    // ASSERT stops at the first wrong result, where EXPECT could print the same failure a thousand
    // times.
    ASSERT_EQ(transcript_entry_to_items("claude", finished, line), std::nullopt);
  }
  EXPECT_EQ(version_reads("claude"), 1) << "the version line is remembered per executable";
  // The rows are kept in a local variable, so the iterator found below stays valid for all the
  // checks that follow.
  const auto records = tool_capability_records();
  // Both the executable and the capability are compared, since the records may hold rows about
  // other programs or other capabilities.
  auto record = std::ranges::find_if(records, [&](const ToolCapabilityRecord& row) {
    return row.executable == claude && row.capability == "claude_task_notifications";
  });
  // This must be an ASSERT: going on would dereference the end iterator.
  ASSERT_NE(record, records.end());
  EXPECT_EQ(record->tool, "claude");
  EXPECT_EQ(record->status, "supported");
  EXPECT_EQ(record->evidence,
            "Claude task-notification origin and completion fields passed validation.");
  EXPECT_EQ(record->version, "2.0.1 (Claude Code)");
}

// Calls the parser directly, so the sender and the body can be checked without the item built
// around them, and a refusal shows as nullopt and not as a line read in some other way.
TEST_F(TranscriptEntry, HandBackReadingOnItsOwn) {
  struct HandbackCase {
    std::string_view record;
    std::optional<SubagentHandback> handback;
  };
  // A hand-back needs a user record, an origin of kind peer, a sender and a body that is not
  // blank. If one of these is missing the result is nullopt. senderTaskId goes before "from", so
  // t9 wins over a1. The flag decides just whether the heading and indent are removed, not whether
  // the record is a hand-back. Removing them leaves a final newline in place: "  r\n" becomes
  // "r\n".
  const std::vector<HandbackCase> cases{
      {R"({"type":"user","origin":{"kind":"peer","from":"a1","body":"plain report"}})",
       SubagentHandback{"a1", "plain report"}},
      // Without the hand-back flag the body stays whole.
      {R"({"type":"user","origin":{"kind":"peer","from":"a1","body":)"
       R"("[Subagent hand-back] The report follows:\n  r"}})",
       SubagentHandback{"a1", "[Subagent hand-back] The report follows:\n  r"}},
      {R"({"type":"user","origin":{"kind":"peer","from":"a1","handback":true,"body":)"
       R"("[Subagent hand-back] The report follows:\n  r\n"}})",
       SubagentHandback{"a1", "r\n"}},
      {R"({"type":"user","origin":{"kind":"peer","senderTaskId":"t9","from":"a1","body":"b"}})",
       SubagentHandback{"t9", "b"}},
      {R"({"type":"user","origin":{"kind":"peer","from":"a1","body":"  "}})", std::nullopt},
      {R"({"type":"user","origin":{"kind":"peer","body":"b"}})", std::nullopt},
      {R"({"type":"assistant","origin":{"kind":"peer","from":"a1","body":"b"}})", std::nullopt},
      {R"({"type":"user","origin":{"kind":"task-notification","from":"a1","body":"b"}})",
       std::nullopt},
  };
  for (const HandbackCase& c : cases) {
    // Comparing the optionals checks presence and both fields in one step, and the record is
    // printed because the rows have no names.
    EXPECT_EQ(parse_subagent_handback(Json::parse(c.record)), c.handback) << c.record;
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
