// A Codex reply streamed at full speed, in the real window under Xvfb: the stand-in app-server
// answers the turn with a 1 MiB agent message as 10,000 "item/agentMessage/delta"
// notifications; the page counts them on the tab's session channel as they arrive (and checks
// that none is lost) while the conversation view shows the reply, and times its frames. Beside
// it, in the same run, the backend's Codex session reads the same stand-in's turn with no window
// at all. Prints events per second on the page and its share of the bare reader's events per
// second (goal at least 0.5), the events and bytes the page saw, and the p95 frame time while
// the reply streams (goal at most 16 ms). Times are taken inside the page, so the WebDriver
// traffic around them does not count. Asserts nothing. Run: build/bench/codex_stream_window_bench.
#include <cstddef>
#include <cstdio>
#include <exception>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "codex_bare_session.h"
#include "support/stand_in_codex.h"
#include "window/agent_stream_window.h"

namespace {

using Json = nlohmann::json;
namespace steps = vellumark::testing::codex_steps;

Json item_notification(const std::string& method, const Json& item) {
  return steps::notify(method,
                       {{"threadId", "{threadId}"}, {"turnId", "{turnId}"}, {"item", item}});
}

// One turn: its start, the agent message in deltas and then whole, as Codex ends an item, and
// its end.
std::vector<Json> streamed_turn() {
  const std::string delta = vellumark::bench::reply_delta();
  std::string whole;
  whole.reserve(delta.size() * vellumark::bench::kReplyDeltas);
  for (int index = 0; index < vellumark::bench::kReplyDeltas; ++index) whole += delta;
  return {
      steps::notify("turn/started", {{"threadId", "{threadId}"}, {"turn", {{"id", "{turnId}"}}}}),
      item_notification("item/started", {{"type", "agentMessage"}, {"id", "msg"}}),
      steps::deltas(vellumark::bench::kReplyDeltas, delta),
      item_notification("item/completed",
                        {{"type", "agentMessage"}, {"id", "msg"}, {"text", whole}}),
      steps::notify("turn/completed", {{"threadId", "{threadId}"},
                                       {"turn", {{"id", "{turnId}"}, {"status", "completed"}}}})};
}

// The floor: the backend's session on the stand-in, one turn, every line of it turned into an
// event, with no window.
std::expected<vellumark::bench::BareStream, std::string> bare_reader(
    const vellumark::testing::ScriptedCodex& codex) {
  auto session = vellumark::bench::BareCodexSession::start(codex.program(), codex.folder());
  if (!session) return std::unexpected("bare reader: " + session.error());
  vellumark::bench::CodexTurnWatcher& watcher = (*session)->watcher();
  const std::size_t events = watcher.events();
  auto turn = (*session)->run_turn();
  if (!turn) return std::unexpected("bare reader: " + turn.error());
  return vellumark::bench::BareStream{.unit = "events",
                                      .count = static_cast<long long>(watcher.events() - events),
                                      .deltas = static_cast<long long>(watcher.deltas()),
                                      .seconds = turn->count()};
}

}  // namespace

int main() try {
  vellumark::testing::ScriptedCodex codex;
  codex.script(vellumark::testing::CodexScenario().turn(streamed_turn()));
  auto bare = bare_reader(codex);
  if (!bare) {
    std::fprintf(stderr, "codex stream window benchmark: %s\n", bare.error().c_str());
    return 1;
  }
  auto page = vellumark::bench::stream_in_window(
      "codex-stream-bench",
      {.name = "codex", .label = "Codex", .delta_kind = "item/agentMessage/delta"},
      {.bin = codex.bin(), .environment = codex.environment()});
  if (!page) {
    std::fprintf(stderr, "codex stream window benchmark: %s\n", page.error().c_str());
    return 1;
  }
  vellumark::bench::print_stream_figures("codex_stream_window_bench", *bare, *page);
  return 0;
} catch (const std::exception& error) {
  // The fixture's git and the page's answers throw when they fail.
  std::fprintf(stderr, "codex stream window benchmark: %s\n", error.what());
  return 1;
}
