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
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "action_journey_steps.h"
#include "claude/claude_stream.h"
#include "page_script.h"
#include "platform/child_command.h"
#include "platform/child_process.h"
#include "platform/descriptor_io.h"
#include "support/stand_in_claude.h"
#include "support/temp_dir.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;
namespace fs = std::filesystem;
namespace steps = vellumark::testing::claude_steps;
using Clock = std::chrono::steady_clock;

constexpr int kDeltas = 10000;
// 10,000 deltas of 105 bytes make a reply of just over 1 MiB: each a paragraph of its own, as a
// long reply of prose is.
constexpr int kDeltaBytes = 105;
const std::string kDelta =
    std::string(
        "The reader turns each line into an event and the page draws the reply once a frame. ") +
    std::string(kDeltaBytes - 86, 'x') + "\n\n";

// The reader's hooks with no session table behind them: nothing waits for replies.
class NoSession : public vellumark::claude::ClaudeReaderHooks {
 public:
  bool deliver_control_reply(const std::string&, nlohmann::ordered_json) override { return false; }
  void store_conversation_id(const std::string&) override {}
  void request_rate_limits() override {}
  void record_capability(std::string_view, std::string_view, std::string_view) override {}
};

struct BareRun {
  double seconds = 0;
  long long lines = 0;
  long long deltas = 0;
};

// The floor: the stand-in on pipes, one user message, its output read line by line and turned
// into events until the turn's result, with no window and no session table.
BareRun bare_reader(const vellumark::testing::ScriptedClaude& claude) {
  vellumark::platform::ChildCommand command(claude.program());
  command.stdin_from(vellumark::platform::ChildInput::Pipe)
      .stdout_to(vellumark::platform::ChildOutput::Pipe)
      .stderr_to(vellumark::platform::ChildOutput::Null);
  auto child = vellumark::platform::Child::spawn(command);
  if (!child) throw std::runtime_error("bare reader: the stand-in did not start");
  BareRun run;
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
    ++run.lines;
    translator.handle_line(line);
    if (finished != Clock::time_point{}) child->stdin_pipe().reset();
  });
  run.seconds = std::chrono::duration<double>(finished - start).count();
  child->end_tree(std::chrono::milliseconds(500));
  return run;
}

// The page's side: the Claude tab's session channel counted beside the view, frame times from
// requestAnimationFrame from the message sent until the turn completed.
const std::string kStreamScript = R"JS(
  const tab = await wait(() => el(".agent-tab.active[data-agent='claude']"), 30000, "the Claude tab");
  const sessionId = "claude-" + tab.dataset.agentTabId;
  const composer = await wait(() => el(".claude-composer textarea:not([disabled])"), 30000, "the composer");
  await wait(() => !el(".conversation-status-line")?.textContent.includes("Starting"), 30000, "the start");
  let events = 0, bytes = 0, first = 0, last = 0, completed = 0;
  const stop = await ipc.listen(`vellumark:claude-event:${sessionId}`, ({ payload }) => {
    if (payload.kind === "message/delta") {
      if (!first) first = performance.now();
      events += 1;
      bytes += payload.text.length;
      last = performance.now();
    }
    if (payload.kind === "turn/completed") completed = performance.now();
  });
  const deltas = [];
  let running = true, previous = null;
  const frame = (time) => {
    if (previous !== null && first && !completed) deltas.push(time - previous);
    previous = time;
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
  setter.call(composer, "Stream the long reply");
  composer.dispatchEvent(new Event("input", { bubbles: true }));
  const sent = performance.now();
  click(await wait(() => el("button[aria-label='Send message to Claude']:not([disabled])"), 10000, "send"));
  await wait(() => completed, 300000, "the turn to complete");
  // The view has drawn the whole reply once its last frame after the turn has run.
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  running = false;
  stop();
  return { events, bytes, deltas, streamSeconds: (last - first) / 1000,
           turnSeconds: (completed - sent) / 1000 };
)JS";

}  // namespace

int main() try {
  vellumark::testing::TempDir place;
  const fs::path repository = place.path() / "claude-bench";
  vellumark::e2e::init_fixture_repository(repository);
  const std::string head = vellumark::e2e::commit_file(repository, "README.md", "First commit", 1);

  vellumark::testing::ScriptedClaude claude;
  claude.script(vellumark::testing::ClaudeScenario().turn(
      {steps::flood_deltas(kDeltas, kDeltaBytes, kDelta), steps::result("done")}));
  const BareRun bare = bare_reader(claude);

  vellumark::e2e::Environment environment;
  for (const auto& [name, value] : claude.environment()) environment[name] = value;
  environment["PATH"] = claude.bin().string() + ":/usr/bin:/bin";
  WindowSession session("claude-stream-bench", environment);
  vellumark::e2e::open_repository(session, repository, head);
  auto opened = session.in_page(vellumark::e2e::page_script_helpers() + R"JS(
    // The column opens by itself with the first repository; the toggle opens it otherwise.
    try {
      await wait(() => el(".agent-column"), 5000);
    } catch {
      click(await wait(() => el(".agent-toggle"), 30000, "the agent toggle"));
    }
    const choice = await wait(() => el(".agent-tab.active") ||
      byText(".agent-choice-panel button", "Claude"), 30000, "the column");
    if (choice.tagName === "BUTTON") click(choice);
    return true;
  )JS",
                                std::chrono::seconds(60));
  if (!opened) throw std::runtime_error("opening the Claude tab: " + opened.error());
  auto streamed = session.in_page(vellumark::e2e::page_script_helpers() + kStreamScript,
                                  std::chrono::seconds(360));
  if (!streamed) {
    auto shown =
        session.in_page("return document.querySelector('.agent-column')?.innerText ?? '';");
    throw std::runtime_error("streaming: " + streamed.error() +
                             "\nthe column shows: " + shown.value_or(Json()).dump());
  }
  const Json& result = *streamed;
  const double page_rate =
      result["streamSeconds"].get<double>() > 0
          ? result["events"].get<double>() / result["streamSeconds"].get<double>()
          : 0;
  const double bare_rate = bare.seconds > 0 ? static_cast<double>(bare.lines) / bare.seconds : 0;
  std::vector<double> frames = result["deltas"].get<std::vector<double>>();
  const double p95 = frames.empty() ? 0 : vellumark::bench::percentile(frames, 0.95);

  std::printf("claude_stream_bench: a %d-byte reply as %d deltas of %d bytes\n",
              kDeltas * kDeltaBytes, kDeltas, kDeltaBytes);
  std::printf("  bare reader: %lld lines, %lld deltas in %.3f s: %.0f lines/s\n", bare.lines,
              bare.deltas, bare.seconds, bare_rate);
  std::printf("  page: %d delta events, %d characters in %.3f s (turn %.3f s): %.0f events/s\n",
              result["events"].get<int>(), result["bytes"].get<int>(),
              result["streamSeconds"].get<double>(), result["turnSeconds"].get<double>(),
              page_rate);
  std::printf("  page / bare: %.2f (goal >= 0.5); none lost: %s\n",
              bare_rate > 0 ? page_rate / bare_rate : 0.0,
              result["events"].get<int>() == kDeltas ? "yes" : "NO");
  std::printf("  frames while streaming: %zu, p95 %.1f ms (goal <= 16)\n", frames.size(), p95);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "claude stream benchmark: %s\n", error.what());
  return 1;
}
