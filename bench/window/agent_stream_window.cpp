/*
 * Streams one agent reply through the real window and prints what the page measured beside the
 * bare reader's figures. stream_in_window prepares a repository and a window session, then runs
 * two page scripts in a fixed order: the first brings up the agent's tab, and the second needs
 * that tab to be active, because it derives the session's event channel from the tab's id. Both
 * scripts refer to constants that are put in front of them for the chosen agent. Failures come
 * back as text, while missed goals are only printed.
 */
#include "window/agent_stream_window.h"

#include <chrono>
#include <cstdio>

#include "action_journey_steps.h"
#include "page_script.h"
#include "support/temp_dir.h"
#include "window/scroll_frames.h"
#include "window_session.h"

namespace vellumark::bench {

namespace {

using e2e::Json;

// The agent's names for the page scripts below.
std::string agent_constants(const StreamingAgent& agent) {
  // Dumping each value as JSON quotes and escapes it, which makes it a valid JavaScript string
  // literal: the name claude becomes "claude" with its quotes. The closing newline keeps the
  // script appended after it on a line of its own.
  return "const agent = " + Json(agent.name).dump() + ", label = " + Json(agent.label).dump() +
         ", deltaKind = " + Json(agent.delta_kind).dump() + ";\n";
}

// The short wait comes first so that the toggle is clicked only when the column has stayed shut.
// The lookup then accepts either the agent's tab, if already active, or its button in the choice
// panel, and the tag name tells whether a click is still needed.
const std::string kOpenTabScript = R"JS(
  // The column opens by itself with the first repository; the toggle opens it otherwise.
  try {
    await wait(() => el(".agent-column"), 5000);
  } catch {
    click(await wait(() => el(".agent-toggle"), 30000, "the agent toggle"));
  }
  const choice = await wait(() => el(`.agent-tab.active[data-agent='${agent}']`) ||
    el(`.agent-choice-panel .agent-choice-button[data-agent='${agent}']`), 30000, "the column");
  if (choice.tagName === "BUTTON") click(choice);
  return true;
)JS";

// The tab's session channel counted beside the view, frame times from requestAnimationFrame
// from the message sent until the turn completed. Every interval between two frames during
// which the reply streamed counts: the first after the first delta, and the one that a turn's
// end held up, which ends after the turn completed.
const std::string kStreamScript = R"JS(
  const tab = await wait(() => el(`.agent-tab.active[data-agent='${agent}']`), 30000, "the tab");
  const sessionId = `${agent}-${tab.dataset.agentTabId}`;
  const composer = await wait(() => el(".claude-composer textarea:not([disabled])"), 30000, "the composer");
  await wait(() => !el(".conversation-status-line")?.textContent.includes("Starting"), 30000, "the start");
  let events = 0, bytes = 0, first = 0, last = 0, completed = 0;
  const stop = await ipc.listen(`vellumark:${agent}-event:${sessionId}`, ({ payload }) => {
    if (payload.kind === deltaKind) {
      if (!first) first = performance.now();
      events += 1;
      bytes += payload.text.length;
      last = performance.now();
    }
    if (payload.kind === "turn/completed") completed = performance.now();
  });
  const deltas = [];
  let running = true, previous = null, previousStreaming = false;
  const frame = (time) => {
    const streaming = first !== 0 && !completed;
    if (previous !== null && (streaming || previousStreaming)) deltas.push(time - previous);
    previous = time;
    previousStreaming = streaming;
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
  setter.call(composer, "Stream the long reply");
  composer.dispatchEvent(new Event("input", { bubbles: true }));
  const sent = performance.now();
  click(await wait(() => el(`button[aria-label='Send message to ${label}']:not([disabled])`), 10000, "send"));
  await wait(() => completed, 300000, "the turn to complete");
  // The view has drawn the whole reply once its last frame after the turn has run.
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  running = false;
  stop();
  return { events, bytes, deltas, streamSeconds: (last - first) / 1000,
           turnSeconds: (completed - sent) / 1000 };
)JS";

}  // namespace

std::string reply_delta() {
  const std::string sentence =
      "The reader turns each line into an event and the page draws the reply once a frame. ";
  // Pads the sentence to the exact delta size: 84 characters of text, 19 of "x" and 2 newlines
  // make 105. The sentence may not exceed 103 characters, because the subtraction is unsigned and
  // would wrap to a huge count. Plain ASCII keeps bytes and page characters equal.
  return sentence + std::string(kReplyDeltaBytes - sentence.size() - 2, 'x') + "\n\n";
}

std::expected<PageStream, std::string> stream_in_window(const std::string& name,
                                                        const StreamingAgent& agent,
                                                        const StandInAgent& stand_in) {
  // Declared before the session, so it is destroyed after it: the session ends while the
  // repository's folder still exists.
  testing::TempDir place;
  const std::filesystem::path repository = place.path() / (agent.name + "-bench");
  e2e::init_fixture_repository(repository);
  const std::string head = e2e::commit_file(repository, "README.md", "First commit", 1);

  e2e::Environment environment;
  for (const auto& [variable, value] : stand_in.environment) environment[variable] = value;
  environment["PATH"] = stand_in.bin.string() + ":/usr/bin:/bin";
  e2e::WindowSession session(name, environment);
  e2e::open_repository(session, repository, head);
  const std::string helpers = e2e::page_script_helpers() + agent_constants(agent);
  auto opened = session.in_page(helpers + kOpenTabScript, std::chrono::seconds(60));
  if (!opened) return std::unexpected("opening the " + agent.label + " tab: " + opened.error());
  // The limit leaves a minute beyond the 300 seconds that the script itself waits for the turn to
  // complete.
  auto streamed = session.in_page(helpers + kStreamScript, std::chrono::seconds(360));
  if (!streamed) {
    // Read while the window is still open, to show how far the conversation got. If this second
    // script fails too, value_or puts null in its place and the first error is still reported.
    auto shown =
        session.in_page("return document.querySelector('.agent-column')?.innerText ?? '';");
    return std::unexpected("streaming: " + streamed.error() +
                           "\nthe column shows: " + shown.value_or(Json()).dump());
  }
  const Json& result = *streamed;
  // The keys must match the object that kStreamScript returns. Its "bytes" is a sum of JavaScript
  // string lengths, hence the field name characters. If no delta arrived, the stream time is zero
  // and the frame list is empty.
  return PageStream{.events = result["events"].get<int>(),
                    .characters = result["bytes"].get<int>(),
                    .stream_seconds = result["streamSeconds"].get<double>(),
                    .turn_seconds = result["turnSeconds"].get<double>(),
                    .frames = result["deltas"].get<std::vector<double>>()};
}

void print_stream_figures(const std::string& bench, const BareStream& bare,
                          const PageStream& page) {
  // The time runs from the first delta to the last, so it is zero when fewer than two arrived, and
  // the rate is then given as 0 instead of dividing by zero. For example, 10,000 events in 2.5 s
  // give 4,000 per second.
  const double page_rate =
      page.stream_seconds > 0 ? static_cast<double>(page.events) / page.stream_seconds : 0;
  // The count is of whatever unit names, not of deltas alone, so lines that carry no delta raise
  // this rate slightly.
  const double bare_rate = bare.seconds > 0 ? static_cast<double>(bare.count) / bare.seconds : 0;
  const double p95 = page.frames.empty() ? 0 : percentile(page.frames, 0.95);

  std::printf("%s: a %d-byte reply as %d deltas of %d bytes\n", bench.c_str(),
              kReplyDeltas * kReplyDeltaBytes, kReplyDeltas, kReplyDeltaBytes);
  std::printf("  bare reader: %lld %s, %lld deltas in %.3f s: %.0f %s/s\n", bare.count,
              bare.unit.c_str(), bare.deltas, bare.seconds, bare_rate, bare.unit.c_str());
  std::printf("  page: %d delta events, %d characters in %.3f s (turn %.3f s): %.0f events/s\n",
              page.events, page.characters, page.stream_seconds, page.turn_seconds, page_rate);
  // A page rate of 4,000 against a bare rate of 8,000 prints 0.50, which just meets the goal. The
  // delta count must match exactly, so surplus events print NO as well as missing ones.
  std::printf("  page / bare: %.2f (goal >= 0.5); none lost: %s\n",
              bare_rate > 0 ? page_rate / bare_rate : 0.0,
              page.events == kReplyDeltas ? "yes" : "NO");
  // The number printed is of intervals between frames, not of frames.
  std::printf("  frames while streaming: %zu, p95 %.1f ms (goal <= 16)\n", page.frames.size(), p95);
}

}  // namespace vellumark::bench
