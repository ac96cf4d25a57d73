// The scripted Claude Code that session tests and journeys start: what it logs must be what it
// got, and what it writes must follow its scenario, or those tests check the wrong thing.

#include "support/stand_in_claude.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/descriptor_io.h"
#include "platform/sigpipe_block.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ClaudeScenario;
using testing::ScriptedClaude;
namespace steps = testing::claude_steps;

// A permission server on standard input and output that allows every tool but Bash and writes
// its credential to its standard error.
constexpr const char* kPermissionServer = R"(#!/bin/sh
printf '%s\n' "$VELLUMARK_PERMISSION_TOKEN" >&2
while IFS= read -r line; do
  id=$(printf '%s' "$line" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')
  case "$line" in
    *'"method":"initialize"'*) answer='{"protocolVersion":"2025-06-18"}' ;;
    *'"method":"tools/list"'*) answer='{"tools":[{"name":"approval_prompt"}]}' ;;
    *'"tool_name":"Bash"'*)
      answer='{"content":[{"text":"{\"behavior\":\"deny\",\"message\":\"No shell\"}","type":"text"}]}' ;;
    *'"method":"tools/call"'*)
      answer='{"content":[{"text":"{\"behavior\":\"allow\",\"updatedInput\":{}}","type":"text"}]}' ;;
    *) continue ;;
  esac
  printf '{"id":%s,"jsonrpc":"2.0","result":%s}\n' "$id" "$answer"
done
)";

// Builds one user message as a single line of JSON, without the line feed, so a test can leave its
// last line unended by adding none. The extra braces around the text block make `content` an array
// with one element: user_line("first") gives `"content":[{"text":"first","type":"text"}]`. Quotes
// in the text are escaped by dump().
std::string user_line(const std::string& text) {
  return json{{"message", {{"content", {{{"text", text}, {"type", "text"}}}}, {"role", "user"}}},
              {"type", "user"}}
      .dump();
}

// A control request sent between two user messages in the first test. Its `request_id` must come
// back unchanged in the `control_response`, which is how an answer is matched to what was asked.
constexpr const char* kUsageRequest =
    R"({"request":{"skip_behaviors":true,"subtype":"get_usage"},"request_id":"vellumark-rate-limits","type":"control_request"})";

struct Conversation {
  std::string out;
  // One parsed value for each line of `out` that ended in a line feed, in the order written. Tests
  // index into it, so a line more or less shifts every later index.
  std::vector<json> lines;
  std::string err;
  // Stays -1 when the child could not be started, and is also -1 when waiting for it fails, so
  // neither case can pass for the 0, 1 or 3 that the tests expect.
  int exit_code = -1;
};

// Starts the stand-in in `cwd`, gives it all of `input`, closes its input and reads it out.
Conversation converse(const ScriptedClaude& claude, const std::vector<std::string>& arguments,
                      const std::string& input, const fs::path& cwd) {
  platform::ChildCommand command(claude.program());
  // The marker holds a two-byte UTF-8 character, a blank and quotes, so a log that escapes or cuts
  // environment values wrongly shows up when the first test compares it.
  command.args(arguments)
      .current_dir(cwd)
      .set_env("STAND_IN_MARKER", "caf\xc3\xa9 \"quoted\"")
      .stdin_from(platform::ChildInput::Pipe);
  auto child = platform::Child::spawn(command);
  EXPECT_TRUE(child.has_value());
  // EXPECT_TRUE lets the function go on, so this return keeps `child` from being used when there
  // is none. The caller then sees empty output and exit code -1.
  if (!child) return {};
  {
    // A stand-in that refuses its options exits without reading: the write then fails, and
    // what it printed says the rest.
    platform::SigpipeBlock block;
    if (!platform::write_descriptor(child->stdin_pipe().get(), input)) block.note_raised();
  }
  child->stdin_pipe().reset();
  Conversation conversation;
  // Both outputs are read to their end before the wait. Waiting first could hang: a child blocked
  // on a full pipe cannot exit until someone reads it.
  conversation.out = platform::read_descriptor(child->stdout_pipe().get()).value_or("");
  conversation.err = platform::read_descriptor(child->stderr_pipe().get()).value_or("");
  conversation.exit_code = child->wait().value_or(platform::ExitStatus{-1}).code;
  std::size_t start = 0;
  // Cuts the output at each line feed. For "{}\n{}\n" `end` is 2, `start` becomes 3, `end` is 5,
  // `start` becomes 6, and the next search finds nothing. Text after the last line feed is left
  // out of `lines` but stays in `out`; empty output gives no lines.
  for (std::size_t end = conversation.out.find('\n'); end != std::string::npos;
       start = end + 1, end = conversation.out.find('\n', start)) {
    conversation.lines.push_back(json::parse(conversation.out.substr(start, end - start)));
  }
  return conversation;
}

// Names a line by its type, adding the detail that tells lines of that type apart: a `system` line
// with subtype `init` gives "system:init", an `assistant` line stays "assistant". A `stream_event`
// line must have an `event` object, since the lookup on a const value does not create one.
std::string kind_of(const json& line) {
  std::string kind = line.value("type", "");
  if (kind == "stream_event") kind += ":" + line["event"].value("type", "");
  if (kind == "system") kind += ":" + line.value("subtype", "");
  return kind;
}

TEST(ScriptedClaude, LogsWhatItGotAndAnswersInTheScriptedOrder) {
  ScriptedClaude claude;
  claude.script(ClaudeScenario().turn({steps::reply("Hello there, wörld", 2)}));
  testing::TempDir cwd;
  std::vector<std::string> arguments{
      "--print", "--output-format", "stream-json", "--permission-mode",
      "manual",  "--resume",        "conv-9"};
  // A line that is not JSON, one ending in a carriage return and a last one without a line feed
  // are all logged as they came.
  std::string input = user_line("first") + "\n" + "not json\r\n" + kUsageRequest + "\r\n" +
                      user_line("second \"quoted\"");

  Conversation conversation = converse(claude, arguments, input, cwd.path());

  EXPECT_EQ(conversation.exit_code, 0);
  EXPECT_EQ(conversation.err, "");
  std::vector<std::string> kinds;
  kinds.reserve(conversation.lines.size());
  for (const json& line : conversation.lines) kinds.push_back(kind_of(line));
  // Thirteen lines: six for the first turn with the opening `system:init`, one `control_response`,
  // six for the second turn. "not json" gives no output, and the usage answer stands between the
  // two results because input is answered in the order it came.
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       "system:init", "stream_event:message_start",
                       "stream_event:content_block_delta", "stream_event:content_block_delta",
                       "assistant", "result", "control_response", "stream_event:message_start",
                       "stream_event:content_block_delta", "stream_event:content_block_delta",
                       "stream_event:content_block_delta", "assistant", "result"}));
  ASSERT_EQ(conversation.lines.size(), kinds.size());
  // The session id is the value that followed `--resume` in the arguments.
  EXPECT_EQ(conversation.lines[0]["session_id"], "conv-9");
  // The two deltas are joined before comparing, so the test fixes the number of pieces and their
  // sum but not where the text is cut.
  EXPECT_EQ(conversation.lines[2]["event"]["delta"]["text"].get<std::string>() +
                conversation.lines[3]["event"]["delta"]["text"].get<std::string>(),
            "Hello there, wörld");
  EXPECT_EQ(conversation.lines[4]["message"]["content"][0]["text"], "Hello there, wörld");
  EXPECT_EQ(conversation.lines[5]["result"], "Hello there, wörld");
  EXPECT_EQ(conversation.lines[6]["response"]["request_id"], "vellumark-rate-limits");
  EXPECT_EQ(conversation.lines[6]["response"]["subtype"], "success");
  EXPECT_TRUE(conversation.lines[6]["response"]["response"]["rate_limits"].contains("five_hour"));
  EXPECT_EQ(conversation.lines[12]["result"], "Stand-in Claude received: second \"quoted\"");

  std::vector<testing::ClaudeRun> runs = claude.runs();
  ASSERT_EQ(runs.size(), 1u);
  const testing::ClaudeRun& run = runs[0];
  EXPECT_EQ(run.argv, arguments);
  EXPECT_EQ(run.cwd, cwd.path());
  EXPECT_EQ(run.environment.at("STAND_IN_MARKER"), "caf\xc3\xa9 \"quoted\"");
  // Compared as raw bytes, so a dropped carriage return or a line feed added to the last line
  // would fail here.
  EXPECT_EQ(run.stdin_bytes, input);
  // The last line counts although no line feed ends it: "first", "not json", the usage request and
  // "second" make four. Only two of them are user messages, as the event count below shows.
  EXPECT_EQ(run.stdin_lines.size(), 4u);
  EXPECT_EQ(run.stdout_bytes, conversation.out);
  EXPECT_EQ(run.events_named("user_message").size(), 2u);
  EXPECT_TRUE(run.exited());
  EXPECT_EQ(claude.calls(), std::vector<std::vector<std::string>>{arguments});
}

// Runs two turns against a real child process acting as permission server. The first turn is
// allowed twice, the second is refused and then ends the run with exit code 3.
TEST(ScriptedClaude, AsksItsPermissionServerAndKeepsItUntilItExits) {
  ScriptedClaude claude;
  testing::TempDir place;
  fs::path server = place / "permission-server";
  testing::write_file(server, kPermissionServer);
  // The server is started by its path as a command, so the script needs the execute bit.
  fs::permissions(server, fs::perms::owner_all);
  fs::path config = place / "mcp.json";
  testing::write_file(config, json{{"mcpServers",
                                    {{"vellumark_permission",
                                      {{"args", {"--claude-permission-prompt", "1", "s"}},
                                       {"command", server.string()},
                                       {"env", {{"VELLUMARK_PERMISSION_TOKEN", "token-1"}}},
                                       {"type", "stdio"}}}}}}
                                  .dump());
  // Two steps ask for permission outright, and the write with its last argument `true` asks as
  // well, which is why three decisions are expected below: allow for Read, allow for the write,
  // deny for Bash.
  claude.script(ClaudeScenario()
                    .turn({steps::permission("Read", {{"file_path", "a.txt"}}),
                           steps::write_file("notes/new.txt", "one\n", true)})
                    .turn({steps::permission("Bash", {{"command", "ls"}}), steps::exit(3)}));
  fs::path cwd = place / "work";
  // The work folder starts empty, so finding notes/new.txt later also shows that the write step
  // made the `notes` folder.
  fs::create_directory(cwd);

  Conversation conversation =
      converse(claude, {"--print", "--mcp-config", config.string()},
               user_line("read it") + "\n" + user_line("list it") + "\n", cwd);

  EXPECT_EQ(conversation.exit_code, 3);
  EXPECT_EQ(testing::read_file(cwd / "notes" / "new.txt"), "one\n");
  std::optional<testing::ClaudeRun> run = claude.last_run();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->decisions(),
            (std::vector<std::string>{R"({"behavior":"allow","updatedInput":{}})",
                                      R"({"behavior":"allow","updatedInput":{}})",
                                      R"({"behavior":"deny","message":"No shell"})"}));
  // One start for two turns and three questions: the server is kept between turns, not started
  // anew for each.
  EXPECT_EQ(run->events_named("mcp_started").size(), 1u);
  // The server prints its token to standard error once at its start, so this text shows that the
  // `env` entry of the configuration reached it.
  EXPECT_EQ(testing::read_file(run->folder / "mcp-stderr"), "token-1\n");
  std::vector<std::string> ending;
  for (const json& event : run->events) {
    std::string name = event.value("event", "");
    if (name == "mcp_ended" || name == "exit") ending.push_back(name);
  }
  EXPECT_EQ(ending, (std::vector<std::string>{"mcp_ended", "exit"}));
  ASSERT_FALSE(run->mcp.empty());
  EXPECT_EQ(run->mcp[0]["sent"]["method"], "initialize");
  EXPECT_TRUE(run->mcp[0]["sent"]["params"]["protocolVersion"].is_string());

  // The refusal reaches the agent's output as an error tool result and a reply saying so.
  bool refused_result = false;
  bool refusal_reply = false;
  for (const json& line : conversation.lines) {
    // The type is tested first because other lines, such as `system`, need not have a `message`,
    // and the lookups after `&&` rely on one being there.
    if (line["type"] == "user" && line["message"]["content"][0].value("is_error", false)) {
      refused_result = line["message"]["content"][0]["content"] == "No shell";
    }
    if (line["type"] == "assistant" && line["message"]["content"][0].value("text", "") ==
                                           "I was not allowed to use Bash: No shell") {
      refusal_reply = true;
    }
  }
  EXPECT_TRUE(refused_result);
  EXPECT_TRUE(refusal_reply);
}

TEST(ScriptedClaude, RefusesAnOptionAsAnOlderClaudeCodeWould) {
  ScriptedClaude claude;
  claude.script(ClaudeScenario().reject_options());
  testing::TempDir cwd;

  Conversation conversation =
      converse(claude, {"--print", "--verbose"}, user_line("hello") + "\n", cwd.path());

  EXPECT_EQ(conversation.exit_code, 1);
  EXPECT_EQ(conversation.err, "error: unknown option '--print'\n");
  EXPECT_EQ(conversation.out, "");
}

}  // namespace
}  // namespace vellumark
