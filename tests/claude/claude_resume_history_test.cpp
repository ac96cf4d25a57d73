/*
 * Checks how a stored session transcript becomes the list of items shown when the session is
 * resumed. Each test writes a JSON Lines file below .claude/projects in a temporary home, calls
 * build_claude_resume_history with a working directory and a session id, and compares the result,
 * mostly as compact JSON. The first tests settle which file is read and when a file is refused as
 * a whole; the parameterized ones map records to messages, activities and hand-backs; the last two
 * cover trimming to 160 items. The environment is set up by the fixture before a transcript is
 * written or read.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_resume_history.h"
#include "support/temp_dir.h"
#include "tool_compatibility/stand_in_tools.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Maps to the folder -home-u-repo, the default that write_transcript and write_raw use, so the two
// have to change together.
constexpr const char* kCwd = "/home/u/repo";
// Holds a digit, letters, a dash and an underscore, to show that these are accepted inside an id.
constexpr const char* kSession = "0f9c2b1e-resume_1";

// A home of the test's own (HOME set, USERPROFILE unset) and an empty tool search path, so no
// installed Claude Code is consulted.
class ResumeHistoryTest : public testing::StandInTools {
 protected:
  fs::path projects() const { return home_.path() / ".claude" / "projects"; }

  // Writes the records, one a line, as the transcript in the given project folder.
  fs::path write_transcript(const std::vector<std::string>& records,
                            const std::string& folder = "-home-u-repo",
                            const std::string& session = kSession) const {
    // Each record gets its newline, the last one too. Tests that depend on exact bytes or on a
    // missing final newline use write_raw instead.
    std::string text;
    for (const std::string& record : records) text += record + "\n";
    return write_raw(text, folder, session);
  }
  fs::path write_raw(const std::string& text, const std::string& folder = "-home-u-repo",
                     const std::string& session = kSession) const {
    // Safe to repeat for a folder that is already there, which lets one test put several sessions
    // into the same project.
    fs::create_directories(projects() / folder);
    const fs::path path = projects() / folder / (session + ".jsonl");
    testing::write_file(path, text);
    return path;
  }

  // Compares text, not JSON values, so the order of the keys is tested too: ordered_json dumps
  // them in the order they were inserted. An empty history reads "[]".
  static std::string history_of(const std::string& cwd = kCwd,
                                const std::string& session = kSession) {
    return Json(build_claude_resume_history(cwd, session)).dump();
  }

  testing::ScopedEnvironment profile_{"USERPROFILE", std::nullopt};
};

constexpr const char* kUserMessage =
    R"({"type":"user","uuid":"u1","message":{"role":"user","content":[{"type":"text","text":"Hello"}]}})";
// What kUserMessage turns into. The message has no id of its own, so the item takes the record's
// uuid, u1.
constexpr const char* kUserItem = R"({"id":"u1","role":"user","text":"Hello"})";

// Only the slash and the backslash are replaced. The colon, the space, the dot and the ü stay as
// they are, so "C:\work\repo" gives "C:-work-repo".
TEST(ClaudeProjectFolderNameTest, SlashesOfBothKindsBecomeDashes) {
  EXPECT_EQ(claude_project_folder_name("/home/u/repo"), "-home-u-repo");
  EXPECT_EQ(claude_project_folder_name("C:\\work\\repo"), "C:-work-repo");
  EXPECT_EQ(claude_project_folder_name("/a b/ü.x"), "-a b-ü.x");
}

TEST_F(ResumeHistoryTest, NoTranscriptAnywhereGivesNothing) {
  EXPECT_EQ(history_of(), "[]");
  fs::create_directories(projects() / "-home-u-repo");
  // The project folder exists and holds a transcript, but of another session, which must not be
  // taken in its place.
  write_transcript({kUserMessage}, "-home-u-repo", "another-session");
  EXPECT_EQ(history_of(), "[]");
}

TEST_F(ResumeHistoryTest, TheProjectFolderOfTheWorkingDirectoryIsReadFirst) {
  write_transcript({kUserMessage});
  // Same session id but different text and uuid, so the result tells which of the two files was
  // read.
  write_transcript({R"({"type":"user","uuid":"u2","message":{"content":[{"text":"Other"}]}})"},
                   "-elsewhere");
  EXPECT_EQ(history_of(), fmt::format("[{}]", kUserItem));
}

TEST_F(ResumeHistoryTest, AnyProjectFolderHoldingTheTranscriptIsFound) {
  // The working directory would map to C:-work-repo, which does not exist here. The transcript is
  // found by looking for the session in the other project folders.
  write_transcript({kUserMessage}, "C:-elsewhere");
  EXPECT_EQ(history_of("C:\\work\\repo"), fmt::format("[{}]", kUserItem));
}

TEST_F(ResumeHistoryTest, AFolderNamedLikeTheTranscriptIsNoTranscript) {
  // The path exists under the right name, so a check for existence alone would accept it and then
  // fail to read it as a file.
  fs::create_directories(projects() / "-home-u-repo" / (std::string(kSession) + ".jsonl"));
  EXPECT_EQ(history_of(), "[]");
}

TEST_F(ResumeHistoryTest, TheProfileFolderServesWhenHomeIsUnset) {
  write_transcript({kUserMessage});
  testing::ScopedEnvironment no_home("HOME", std::nullopt);
  // The fixture has unset USERPROFILE, so with HOME gone as well there is no place to look,
  // although the transcript is on disk.
  EXPECT_EQ(history_of(), "[]");
  testing::ScopedEnvironment profile("USERPROFILE", home_.path().string());
  EXPECT_EQ(history_of(), fmt::format("[{}]", kUserItem));
}

TEST_F(ResumeHistoryTest, IdsThatCouldLeaveTheProjectsFolderAreRefused) {
  // "../../x" from a project folder is the store's own folder.
  testing::write_file(home_.path() / ".claude" / "x.jsonl", std::string(kUserMessage) + "\n");
  // Files for these ids really exist. The empty history therefore comes from refusing the id and
  // not from failing to find a file.
  write_transcript({kUserMessage}, "-home-u-repo", "-rf");
  write_transcript({kUserMessage}, "-home-u-repo", "a b");
  for (const std::string id : {"../../x", "-rf", "a b", ""}) {
    EXPECT_EQ(history_of(kCwd, id), "[]") << id;
  }
  // A working directory of ".." names no project folder of its own.
  testing::write_file(home_.path() / ".claude" / (std::string(kSession) + ".jsonl"),
                      std::string(kUserMessage) + "\n");
  // The name ".." has no slash to replace, so joined to the projects folder it would lead up to
  // .claude, where the file written above has a matching name.
  EXPECT_EQ(history_of("..", kSession), "[]");
}

TEST_F(ResumeHistoryTest, ATranscriptOfEightMebibytesIsReadAndOneByteMoreIsNot) {
  const std::string record = std::string(kUserMessage) + "\n";
  const std::size_t limit = std::size_t{8} * 1024 * 1024;
  // One record, a line of spaces and a newline add up to exactly 8,388,608 bytes. The padding is a
  // blank line, which gives no item of its own.
  std::string text = record + std::string(limit - record.size() - 1, ' ') + "\n";
  ASSERT_EQ(text.size(), limit);
  write_raw(text);
  EXPECT_EQ(history_of(), fmt::format("[{}]", kUserItem));
  // At 8,388,609 bytes the file is refused as a whole. It is not cut to the limit, or the first
  // record would still appear.
  write_raw(text + " ");
  EXPECT_EQ(history_of(), "[]");
}

TEST_F(ResumeHistoryTest, OneInvalidUtf8SequenceAnywhereGivesNothing) {
  // 0xc3 opens a two-byte sequence and 0x28 cannot continue it. The bad bytes sit in a record that
  // would be skipped anyway, yet the valid first line is lost too: encoding is judged for the
  // file, JSON for each line.
  write_raw(std::string(kUserMessage) + "\n{\"type\":\"summary\",\"x\":\"\xc3\x28\"}\n");
  EXPECT_EQ(history_of(), "[]");
}

TEST_F(ResumeHistoryTest, BadLinesAndOtherRecordsAreSkippedOneByOne) {
  // Goes through text that is no JSON, a blank line, another record type, an array and a system
  // record before the two user records. It also mixes line ends: \r\n is accepted, and the last
  // record counts without a newline after it. That one has no uuid, so its id is null.
  write_raw(std::string("not json\n\n{\"type\":\"summary\",\"summary\":\"x\"}\n[1]\n") +
            R"({"type":"system","content":[{"text":"sys"}]})" + "\r\n" + kUserMessage +
            "\r\n{\"type\":\"user\",\"message\":{\"content\":[{\"text\":\"No id\"}]}}");
  EXPECT_EQ(history_of(),
            fmt::format(R"([{},{{"id":null,"role":"user","text":"No id"}}])", kUserItem));
}

// One row of the table below. The name becomes part of the GoogleTest test name, so it has to be
// unique and made of ASCII letters, digits or underscores.
struct RecordsCase {
  std::string name;
  std::vector<std::string> records;
  // The items as compact JSON, in their key order.
  std::string items;
};

// The leading :: reaches GoogleTest's namespace, since a plain testing in here means the project's
// own. The fixture already is a test class, so just the parameter interface is added.
class ResumeRecordsTest : public ResumeHistoryTest,
                          public ::testing::WithParamInterface<RecordsCase> {};

// Items follow the order of the records, and a result updates the item of its tool use instead of
// adding one. Without a result the status is inProgress and there is no output key. A later result
// replaces an earlier one, and is_error counts only as the boolean true: "yes" gives completed.
// Uses are read from assistant records and results from user records; the reverse is ignored.
TEST_P(ResumeRecordsTest, RecordsBecomeTheirItems) {
  write_transcript(GetParam().records);
  EXPECT_EQ(history_of(), GetParam().items);
}

// Record, message and tool use get different ids, a-t1, m-t1 and t1, so an expected "t1" proves
// that the item takes its id from the tool use. input is raw JSON, which lets a case leave out the
// command or give cwd as a number.
std::string bash_use(const std::string& id, const std::string& input) {
  return fmt::format(
      R"({{"type":"assistant","uuid":"a-{0}","message":{{"id":"m-{0}","role":"assistant","content":[{{"type":"tool_use","id":"{0}","name":"Bash","input":{1}}}]}}}})",
      id, input);
}

// Has no uuid and no message id, as neither is needed for an activity. In the input file_path
// comes before path: path serves when file_path is absent, but a file_path that is not text skips
// the block even if path is usable.
std::string tool_use(const std::string& id, const std::string& name, const std::string& input) {
  return fmt::format(
      R"({{"type":"assistant","message":{{"content":[{{"type":"tool_use","id":"{}","name":"{}","input":{}}}]}}}})",
      id, name, input);
}

// rest is raw JSON members and starts with its own comma. Content given as a string becomes the
// output; content given as a list leaves the output empty but still sets the status.
std::string tool_result(const std::string& id, const std::string& rest) {
  return fmt::format(
      R"({{"type":"user","message":{{"content":[{{"type":"tool_result","tool_use_id":"{}"{}}}]}}}})",
      id, rest);
}

// uuid_member and origin are raw members that bring their leading comma, while text is plain and
// is quoted by Json. The origin matters: with kind task-notification and a tool-use id, the cases
// below expect no item, whether the status is completed or running.
std::string notification(const std::string& uuid_member, const std::string& text,
                         const std::string& origin = "") {
  return fmt::format(R"({{"type":"user"{}{},"message":{{"content":{}}}}})", uuid_member, origin,
                     Json(text).dump());
}

// The text of the item comes from origin.body, so the word "ignored" in the message must not show
// up. uuid and timestamp are passed on whatever their type: uuid 3 stays 3 here, while a plain
// user record with uuid 7 gets a null id.
std::string handback(const std::string& sender, const std::string& extra = "") {
  return fmt::format(
      R"({{"type":"user"{},"origin":{{"kind":"peer","senderTaskId":{},"body":"Report body"}},"message":{{"content":"ignored"}}}})",
      extra, Json(sender).dump());
}

// Lines are counted by newlines plus one, so "one\ntwo\n" adds 3 and "x\ny" deletes 2. A
// compaction or review without a uuid is numbered by the items before it, hence compaction-1 as
// the second item. Agent labels are cut after eight characters, not bytes: of the nine two-byte
// letters eight remain, while agentId keeps them all. A message id that is not text gives null and
// does not fall back to the uuid. The keys of an object timestamp come out sorted, b and a as a
// and b.
INSTANTIATE_TEST_SUITE_P(
    Records, ResumeRecordsTest,
    ::testing::Values(
        RecordsCase{
            "MessageIdsComeFromTheMessageThenTheUuid",
            {R"({"type":"assistant","uuid":"u","message":{"id":"m1","content":[{"type":"text","text":"A"},{"type":"thinking","text":"B"}]}})",
             R"({"type":"assistant","uuid":"u","message":{"id":5,"content":[{"text":"C"}]}})",
             R"({"type":"user","uuid":7,"message":{"content":[{"text":"D"}]}})"},
            R"([{"id":"m1","role":"assistant","text":"AB"},{"id":null,"role":"assistant","text":"C"},{"id":null,"role":"user","text":"D"}])"},
        RecordsCase{
            "TwoRecordsOfOneMessageGiveTwoItems",
            {R"({"type":"assistant","message":{"id":"m1","content":[{"text":"A"}]}})",
             R"({"type":"assistant","message":{"id":"m1","content":[{"text":"B"}]}})"},
            R"([{"id":"m1","role":"assistant","text":"A"},{"id":"m1","role":"assistant","text":"B"}])"},
        RecordsCase{"PlainStringContentGivesNoMessage",
                    {R"({"type":"user","uuid":"u1","message":{"content":"Hello"}})"},
                    "[]"},
        RecordsCase{
            "ContentOutsideTheMessageCountsWhenItHasNone",
            {R"({"type":"user","uuid":"u1","message":{"role":"user"},"content":[{"text":"Own"}]})"},
            R"([{"id":"u1","role":"user","text":"Own"}])"},
        RecordsCase{
            "CommandWithItsResult",
            {bash_use("t1", R"({"command":"ls -la","cwd":"/repo","description":"List"})"),
             tool_result("t1", R"(,"content":"total 0","is_error":false)")},
            R"([{"role":"activity","id":"t1","command":"ls -la","cwd":"/repo","reason":"List","status":"completed","output":"total 0"}])"},
        RecordsCase{
            "CommandWithoutResult",
            {bash_use("t1", R"({"command":"make","cwd":3})")},
            R"([{"role":"activity","id":"t1","command":"make","cwd":null,"reason":null,"status":"inProgress"}])"},
        RecordsCase{
            "FailedResultWithListContent",
            {bash_use("t1", R"({"command":"false"})"),
             tool_result("t1", R"(,"content":[{"type":"text","text":"x"}],"is_error":true)")},
            R"([{"role":"activity","id":"t1","command":"false","cwd":null,"reason":null,"status":"failed","output":""}])"},
        RecordsCase{
            "ALaterResultReplacesTheEarlier",
            {bash_use("t1", R"({"command":"a"})"),
             tool_result("t1", R"(,"content":"one","is_error":true)"),
             tool_result("t1", R"(,"content":"two","is_error":"yes")")},
            R"([{"role":"activity","id":"t1","command":"a","cwd":null,"reason":null,"status":"completed","output":"two"}])"},
        RecordsCase{"ACommandWithoutCommandTextIsSkipped",
                    {bash_use("t1", R"({"cmd":"ls"})"), tool_result("t1", R"(,"content":"x")")},
                    "[]"},
        RecordsCase{
            "EditCountsLines",
            {tool_use("e1", "Edit",
                      R"({"file_path":"src/a.cpp","old_string":"","new_string":"one\ntwo\n"})")},
            R"([{"role":"activity","id":"e1","files":[{"path":"src/a.cpp","additions":3,"deletions":0}],"status":"inProgress"}])"},
        RecordsCase{
            "EditOfOneLineWithThePathMember",
            {tool_use("e1", "Edit", R"({"path":"b.txt","old_string":"x\ny","new_string":"z"})"),
             tool_result("e1", R"(,"content":"ok")")},
            R"([{"role":"activity","id":"e1","files":[{"path":"b.txt","additions":1,"deletions":2}],"status":"completed","output":"ok"}])"},
        RecordsCase{
            "WriteNeverDeletes",
            {tool_use("w1", "Write", R"({"file_path":"c.txt","content":"a\nb","old_string":"q"})")},
            R"([{"role":"activity","id":"w1","files":[{"path":"c.txt","additions":2,"deletions":0}],"status":"inProgress"}])"},
        RecordsCase{"AFilePathThatIsNoTextSkipsTheBlock",
                    {tool_use("e1", "Edit", R"({"file_path":7,"path":"b.txt"})")},
                    "[]"},
        RecordsCase{
            "ResultsOfOtherToolsChangeNothing",
            {tool_use("r1", "Read", R"({"file_path":"a"})"), bash_use("t1", R"({"command":"a"})"),
             tool_result("r1", R"(,"content":"text")"), tool_result("zz", R"(,"content":"text")")},
            R"([{"role":"activity","id":"t1","command":"a","cwd":null,"reason":null,"status":"inProgress"}])"},
        RecordsCase{
            "ToolUsesOfUserRecordsAndResultsOfAssistantRecordsAreNotRead",
            {R"({"type":"user","message":{"content":[{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"a"}}]}})",
             bash_use("t2", R"({"command":"b"})"),
             R"({"type":"assistant","message":{"content":[{"type":"tool_result","tool_use_id":"t2","content":"x"}]}})"},
            R"([{"role":"activity","id":"t2","command":"b","cwd":null,"reason":null,"status":"inProgress"}])"},
        RecordsCase{
            "MessageTextAndToolUseOfOneRecord",
            {R"({"type":"assistant","message":{"id":"m1","content":[{"type":"text","text":"Running"},{"type":"tool_use","id":"t1","name":"Bash","input":{"command":"ls"}}]}})"},
            R"([{"id":"m1","role":"assistant","text":"Running"},{"role":"activity","id":"t1","command":"ls","cwd":null,"reason":null,"status":"inProgress"}])"},
        RecordsCase{
            "Compaction",
            {R"({"type":"user","uuid":"c1","isCompactSummary":true,"message":{"content":"Summary text"}})",
             R"({"type":"user","isCompactSummary":true,"message":{"content":[{"type":"text","text":"  "}]}})"},
            R"([{"role":"activity","id":"c1","activityKind":"compaction","command":"Claude compacted session.","output":"Summary text","status":"completed"},{"role":"activity","id":"compaction-1","activityKind":"compaction","command":"Claude compacted session.","output":null,"status":"completed"}])"},
        RecordsCase{
            "BackgroundReview",
            {notification(
                 R"(,"uuid":"n1")",
                 "<task-notification><summary> Review done </summary><system-reminder>Look at "
                 "it</system-reminder></task-notification>"),
             notification("", "<task-notification><summary>Second</summary></task-notification>")},
            R"([{"role":"activity","id":"background-review-n1","activityKind":"backgroundReview","command":"Review done","status":"completed","output":"Look at it"},{"role":"activity","id":"background-review-1","activityKind":"backgroundReview","command":"Second","status":"completed"}])"},
        RecordsCase{"ANotificationWithoutSummaryIsNoReview",
                    {notification(R"(,"uuid":"n1")",
                                  "<task-notification><summary> </summary></task-notification>")},
                    "[]"},
        RecordsCase{
            "AFinishedToolTaskNotificationIsConsumed",
            {notification(
                R"(,"uuid":"n1")",
                "<task-notification><task-id>k1</task-id><tool-use-id>t1</"
                "tool-use-id><status>completed</status><summary>S</summary></task-notification>",
                R"(,"origin":{"kind":"task-notification"})")},
            "[]"},
        RecordsCase{
            "ARejectedToolTaskNotificationGivesNoItemEither",
            {notification(
                R"(,"uuid":"n1")",
                "<task-notification><task-id>k1</task-id><tool-use-id>t1</"
                "tool-use-id><status>running</status><summary>S</summary></task-notification>",
                R"(,"origin":{"kind":"task-notification"})")},
            "[]"},
        RecordsCase{
            "HandBack",
            {handback("abc", R"(,"uuid":"h1","timestamp":"2026-01-02T03:04:05Z")")},
            R"([{"id":"h1","role":"assistant","text":"Report body","agentId":"abc","agentLabel":"Claude · abc","occurredAt":"2026-01-02T03:04:05Z"}])"},
        RecordsCase{
            "HandBackLabelsCutAfterEightCharacters",
            {handback("0123456789", R"(,"uuid":3,"timestamp":{"b":1,"a":2})"),
             handback("äöüßéèàçñ")},
            R"([{"id":3,"role":"assistant","text":"Report body","agentId":"0123456789","agentLabel":"Claude · 01234567","occurredAt":{"a":2,"b":1}},{"id":null,"role":"assistant","text":"Report body","agentId":"äöüßéèàçñ","agentLabel":"Claude · äöüßéèàç","occurredAt":null}])"},
        RecordsCase{
            "APeerNotificationIsAHandBackNotAReview",
            {fmt::format(
                R"({{"type":"user","uuid":"p1","origin":{{"kind":"peer","from":"agent-7","body":"Hi"}},"message":{{"content":{}}}}})",
                Json("<task-notification><summary>S</summary></task-notification>").dump())},
            R"([{"id":"p1","role":"assistant","text":"Hi","agentId":"agent-7","agentLabel":"Claude · agent-7","occurredAt":null}])"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ResumeHistoryTest, OnlyTheLast160ItemsAreKept) {
  std::vector<std::string> records;
  // Each command gives one item, so 200 items lose the first 40 and the list starts at t41.
  for (int item = 1; item <= 200; ++item) {
    records.push_back(bash_use(fmt::format("t{}", item), R"({"command":"true"})"));
  }
  // One record with two results, placed after the commands. t5 is among the items dropped and t150
  // among those kept, so results have to find their item by id whatever the trimming does.
  records.push_back(
      R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t5","content":"five"},{"type":"tool_result","tool_use_id":"t150","content":"done"}]}})");
  write_transcript(records);
  const auto items = build_claude_resume_history(kCwd, kSession);
  ASSERT_EQ(items.size(), 160U);
  EXPECT_EQ(items.front()["id"], "t41");
  EXPECT_EQ(items.back()["id"], "t200");
  // The first kept item is t41, so t150 stands at index 109.
  EXPECT_EQ(items[150 - 41]["id"], "t150");
  EXPECT_EQ(items[150 - 41]["output"], "done");
  EXPECT_EQ(items[150 - 41]["status"], "completed");
  // Commands without a result have no output key, so the default stands in for it. The text "five"
  // belongs to a dropped item and must not land on another one.
  for (const Json& item : items) EXPECT_NE(item.value("output", ""), "five");
}

TEST_F(ResumeHistoryTest, IdsOfCompactionsCountItemsBeforeTrimming) {
  std::vector<std::string> records;
  // Plain messages this time, one item each, so that 170 items precede the compaction.
  for (int item = 1; item <= 170; ++item) {
    records.push_back(fmt::format(
        R"({{"type":"user","uuid":"u{}","message":{{"content":[{{"text":"m"}}]}}}})", item));
  }
  // Has no uuid, which forces the numbered id. It is item 171, so the first 11 are dropped and 159
  // messages stay in front of it.
  records.push_back(R"({"type":"user","isCompactSummary":true,"message":{"content":"S"}})");
  write_transcript(records);
  const auto items = build_claude_resume_history(kCwd, kSession);
  ASSERT_EQ(items.size(), 160U);
  // The number counts the 170 items made before the compaction, not the 159 that remain. Trimming
  // before the ids are given would change it.
  EXPECT_EQ(items.back()["id"], "compaction-170");
}

}  // namespace
}  // namespace vellumark::claude
