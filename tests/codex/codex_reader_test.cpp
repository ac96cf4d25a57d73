/*
 * Checks how output lines of the Codex app-server become events, one line at a time and as a
 * stream. `event_for` converts a single line and gives the event's JSON text, which is compared
 * character by character, so key order and explicit nulls count. `kinds_read` sends bytes through
 * a real pipe from a second thread and collects the kind of each event the reader reports. Lines
 * that give no event are skipped and reading goes on; a line that is not UTF-8 ends it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "codex/codex_reader.h"
#include "support/deep_json.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

// Each output line and the event it gives (its JSON form), or none.
struct ReaderCase {
  std::string name;
  std::string line;
  std::optional<std::string> event;
};

// Uses "s1" as session and "thr_session" as the thread to fall back on, so an expected event
// showing "thr_session" means that the line had no usable thread id of its own.
std::optional<std::string> event_for(const std::string& line) {
  auto event = codex::codex_event_from_line(line, "s1", std::string("thr_session"));
  if (!event) return std::nullopt;
  return records::encode(*event).value();
}

// A string `method` makes the line a notification or request: it becomes both `kind` and
// `requestMethod`, and the params become `data`. Without one the line is an answer and is
// recognised by its shape: `skills` in an element of `data`, a `primary` or `secondary` key, or an
// `error`. An answer of another shape gives no event.
TEST(CodexReader, EachLineOfTheAppServerBecomesAtMostOneEvent) {
  // Fields of the wrong type count as absent. With `delta` 3, `text` "t", `threadId` 7 and
  // `itemId` 8, the event has text "t", thread "thr_session" and a null item, while `data` still
  // holds the originals. A request keeps its id as number or string, but an answer's id, such as
  // 12, is not passed on as `requestId`. A limits key counts even when its value is null.
  const std::vector<ReaderCase> cases = {
      {"notification without params", R"({"method":"turn/started"})",
       R"({"sessionId":"s1","kind":"turn/started","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":"turn/started","data":null})"},
      {"turn id from the turn object",
       R"({"method":"turn/completed","params":{"turn":{"id":"t1"},"threadId":"thr_2"}})",
       R"({"sessionId":"s1","kind":"turn/completed","threadId":"thr_2","turnId":"t1","itemId":null,"text":null,"requestId":null,"requestMethod":"turn/completed","data":{"turn":{"id":"t1"},"threadId":"thr_2"}})"},
      {"a string turnId wins over the turn object",
       R"({"method":"x","params":{"turn":{"id":"t1"},"turnId":"t2"}})",
       R"({"sessionId":"s1","kind":"x","threadId":"thr_session","turnId":"t2","itemId":null,"text":null,"requestId":null,"requestMethod":"x","data":{"turn":{"id":"t1"},"turnId":"t2"}})"},
      {"delta wins over text",
       R"({"method":"item/agentMessage/delta","params":{"itemId":"i1","delta":"Hel","text":"whole"}})",
       R"({"sessionId":"s1","kind":"item/agentMessage/delta","threadId":"thr_session","turnId":null,"itemId":"i1","text":"Hel","requestId":null,"requestMethod":"item/agentMessage/delta","data":{"itemId":"i1","delta":"Hel","text":"whole"}})"},
      {"text when the delta is no string, a numeric thread id ignored",
       R"({"method":"m","params":{"delta":3,"text":"t","threadId":7,"itemId":8}})",
       R"({"sessionId":"s1","kind":"m","threadId":"thr_session","turnId":null,"itemId":null,"text":"t","requestId":null,"requestMethod":"m","data":{"delta":3,"text":"t","threadId":7,"itemId":8}})"},
      {"a request with a numeric id",
       R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"proposedExecpolicyAmendment":["git","status"]}})",
       R"({"sessionId":"s1","kind":"item/commandExecution/requestApproval","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":7,"requestMethod":"item/commandExecution/requestApproval","data":{"proposedExecpolicyAmendment":["git","status"]}})"},
      {"a request with a string id",
       R"(  {"id":"r-1","method":"item/fileChange/requestApproval"}  )",
       R"({"sessionId":"s1","kind":"item/fileChange/requestApproval","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":"r-1","requestMethod":"item/fileChange/requestApproval","data":null})"},
      {"an answer with skills", R"({"id":12,"result":{"data":[{"cwd":"/w"},{"skills":[]}]}})",
       R"({"sessionId":"s1","kind":"skills/list","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"data":[{"cwd":"/w"},{"skills":[]}]}})"},
      {"an answer with null primary limits", R"({"id":13,"result":{"primary":null}})",
       R"({"sessionId":"s1","kind":"account/rateLimits/read","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"primary":null}})"},
      {"an error answer with a message",
       R"({"id":14,"error":{"code":-32600,"message":"turn not found"}})",
       R"({"sessionId":"s1","kind":"rpc/error","threadId":"thr_session","turnId":null,"itemId":null,"text":"turn not found","requestId":null,"requestMethod":null,"data":{"code":-32600,"message":"turn not found"}})"},
      {"an error answer without a string message", R"({"id":15,"error":{"code":1,"message":2}})",
       R"({"sessionId":"s1","kind":"rpc/error","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"code":1,"message":2}})"},
      {"a numeric method is an answer", R"({"method":5,"result":{"secondary":{}}})",
       R"({"sessionId":"s1","kind":"account/rateLimits/read","threadId":"thr_session","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"secondary":{}}})"},
      {"a numeric method without an answer shape", R"({"method":5})", std::nullopt},
      {"an empty result", R"({"id":16,"result":{}})", std::nullopt},
      {"data without skills", R"({"id":17,"result":{"data":[{"cwd":"/w"}]}})", std::nullopt},
      {"an empty skills list", R"({"id":18,"result":{"data":[]}})", std::nullopt},
      {"the answer to a turn", R"({"id":19,"result":{"turn":{"id":"t9"}}})", std::nullopt},
      {"a blank line", "   ", std::nullopt},
      {"not JSON", "warning: something", std::nullopt},
      {"JSON that is no object", "[1,2]", std::nullopt},
  };
  // EXPECT lets the remaining cases run after a failure, and the name says which line of the table
  // failed.
  for (const ReaderCase& c : cases) EXPECT_EQ(event_for(c.line), c.event) << c.name;
}

// The lines written to a pipe, read by the reader to the pipe's end.
std::vector<std::string> kinds_read(const std::string& bytes) {
  int ends[2];
  // Close-on-exec keeps the ends out of any program started meanwhile; an inherited write end
  // would hold the pipe open and the reader would not see its end.
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // From here each descriptor has one owner: the write end is closed by the writer thread, the
  // read end belongs to the reader.
  platform::UniqueFd write_end(ends[1]);
  codex::CodexLineReader reader{platform::UniqueFd(ends[0])};
  // Writing needs its own thread because a pipe holds a limited amount, 65,536 bytes by default on
  // Linux. The line of over 100,000 bytes would block a single thread before it ever came to read.
  std::thread writer([&] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      // At most 5000 bytes go in at a time, so the long line takes at least 20 writes and the
      // reader has to put it together from pieces. A write may also take less than offered, so
      // only `put` bytes are dropped from `rest`.
      ssize_t put = ::write(write_end.get(), rest.data(), std::min<std::size_t>(rest.size(), 5000));
      if (put <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(put));
    }
    // Closing the write end is the end of the stream for the reader. Without it read_codex_events
    // would wait for more after the last line.
    write_end.reset();
  });
  std::vector<std::string> kinds;
  codex::read_codex_events(
      reader, [&](const codex::CodexEvent& event) { kinds.push_back(event.kind); }, "s1",
      std::string("thr"));
  // The thread uses `bytes` and `write_end` by reference, so it must finish before they go out of
  // scope; destroying a thread that was not joined would also end the program.
  writer.join();
  return kinds;
}

TEST(CodexReader, ReadsLinesOfAnyLengthUntilTheEndOrABrokenLine) {
  // Longer than one write and than a default pipe, so the line cannot arrive in one read.
  std::string long_text(100'000, 'x');
  // One stream mixes the line forms: ended by a line feed, empty, not JSON with a carriage return,
  // very long, and a last one without any ending. The three valid ones are reported in order and
  // the others leave no trace.
  EXPECT_EQ(
      kinds_read("{\"method\":\"a\"}\n\nnot json\r\n{\"method\":\"b\",\"params\":{\"delta\":\"" +
                 long_text + "\"}}\r\n{\"method\":\"c\"}"),
      (std::vector<std::string>{"a", "b", "c"}));
  // A line that is not UTF-8 ends the reading: nothing after it is reported.
  EXPECT_EQ(kinds_read("{\"method\":\"a\"}\n{\"method\":\"\xff\"}\n{\"method\":\"c\"}\n"),
            (std::vector<std::string>{"a"}));
}

// A line nested far past any message (a tool result relayed whole, say) is dropped like any
// malformed line, and the lines after it are read.
TEST(CodexReader, ALineNestedTooDeeplyIsDroppedAndReadingGoesOn) {
  // Each line is tried alone and then between two good ones. The second check is the stronger:
  // seeing "c" after it shows that the line was dropped without ending the reading, unlike a line
  // that is not UTF-8.
  for (const std::string& line : testing::hostile_json_lines()) {
    EXPECT_EQ(event_for(line), std::nullopt);
    EXPECT_EQ(kinds_read("{\"method\":\"a\"}\n" + line + "\n{\"method\":\"c\"}\n"),
              (std::vector<std::string>{"a", "c"}));
  }
}

}  // namespace
}  // namespace vellumark
