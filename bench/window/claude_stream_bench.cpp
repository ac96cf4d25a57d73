// A Claude Code reply streamed at full speed, in the real window under Xvfb: the stand-in Claude
// Code writes a 1 MiB reply as 10,000 text deltas; the page counts the "message/delta" events of
// the tab's session as they arrive (and checks that none is lost) while the conversation view
// shows the reply, and times its frames. Beside it, in the same run, the backend's stream reader
// parses the same stand-in's output with no window at all. Prints events per second on the page
// and its share of the bare reader's lines per second (goal at least 0.5), the events and bytes
// the page saw, and the p95 frame time while the reply streams (goal at most 16 ms). Times are
// taken inside the page, so the WebDriver traffic around them does not count. Asserts nothing.
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "claude/claude_stream.h"
#include "platform/child_command.h"
#include "platform/child_process.h"
#include "platform/descriptor_io.h"
#include "support/stand_in_claude.h"
#include "window/agent_stream_window.h"

namespace {

namespace steps = vellumark::testing::claude_steps;
using Clock = std::chrono::steady_clock;

// The reader's hooks with no session table behind them: nothing waits for replies.
class NoSession : public vellumark::claude::ClaudeReaderHooks {
 public:
  bool deliver_control_reply(const std::string&, nlohmann::ordered_json) override { return false; }
  void store_conversation_id(const std::string&) override {}
  void request_rate_limits() override {}
  void record_capability(std::string_view, std::string_view, std::string_view) override {}
};

// The floor: the stand-in on pipes, one user message, its output read line by line and turned
// into events until the turn's result, with no window and no session table.
vellumark::bench::BareStream bare_reader(const vellumark::testing::ScriptedClaude& claude) {
  vellumark::platform::ChildCommand command(claude.program());
  command.stdin_from(vellumark::platform::ChildInput::Pipe)
      .stdout_to(vellumark::platform::ChildOutput::Pipe)
      .stderr_to(vellumark::platform::ChildOutput::Null);
  auto child = vellumark::platform::Child::spawn(command);
  if (!child) throw std::runtime_error("bare reader: the stand-in did not start");
  vellumark::bench::BareStream run{.unit = "lines"};
  NoSession hooks;
  Clock::time_point finished{};
  vellumark::claude::ClaudeStreamTranslator translator(
      "bench", hooks, [&](const vellumark::claude::ClaudeEvent& event) {
        if (event.kind == "message/delta") ++run.deltas;
        if (event.kind == "turn/completed") finished = Clock::now();
      });
  const std::string message =
      R"({"message":{"content":[{"text":"go","type":"text"}],"role":"user"},"type":"user"})"
      "\n";
  const auto start = Clock::now();
  if (!vellumark::platform::write_descriptor(child->stdin_pipe().get(), message)) {
    throw std::runtime_error("bare reader: the stand-in took no message");
  }
  vellumark::claude::read_claude_lines(child->stdout_pipe().get(), [&](std::string_view line) {
    ++run.count;
    translator.handle_line(line);
    if (finished != Clock::time_point{}) child->stdin_pipe().reset();
  });
  run.seconds = std::chrono::duration<double>(finished - start).count();
  child->end_tree(std::chrono::milliseconds(500));
  return run;
}

}  // namespace

int main() try {
  vellumark::testing::ScriptedClaude claude;
  claude.script(vellumark::testing::ClaudeScenario().turn(
      {steps::flood_deltas(vellumark::bench::kReplyDeltas, vellumark::bench::kReplyDeltaBytes,
                           vellumark::bench::reply_delta()),
       steps::result("done")}));
  const vellumark::bench::BareStream bare = bare_reader(claude);

  auto page = vellumark::bench::stream_in_window(
      "claude-stream-bench", {.name = "claude", .label = "Claude", .delta_kind = "message/delta"},
      {.bin = claude.bin(), .environment = claude.environment()});
  if (!page) throw std::runtime_error(page.error());
  vellumark::bench::print_stream_figures("claude_stream_bench", bare, *page);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "claude stream benchmark: %s\n", error.what());
  return 1;
}
