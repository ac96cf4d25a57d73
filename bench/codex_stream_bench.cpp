// The Codex session reader against the tests' stand-in app-server: a turn that streams 10,000
// "item/agentMessage/delta" lines, from "turn/start" written to "turn/completed" emitted, each
// line parsed and turned into one event for the page.
// Run: build/bench/codex_stream_bench. Once, on a shared machine under load 18 (8 cores):
// 104 ms a turn, 10,001 events, the stand-in's own writing included.
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_start.h"
#include "codex/codex_turns.h"
#include "platform/headless_shell.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDeltas = 10'000;

// Counts the events of a turn and wakes the benchmark at its end.
class TurnWatcher : public vellumark::platform::HeadlessShell {
 public:
  TurnWatcher() : HeadlessShell("/tmp", "/tmp") {}
  vellumark::platform::ShellResult emit_event(std::string_view, std::string_view payload) override {
    std::lock_guard guard(lock_);
    ++events_;
    if (payload.find(R"("kind":"turn/completed")") != std::string_view::npos) {
      ++turns_;
      ended_.notify_all();
    }
    return {};
  }
  void wait_for_turns(std::size_t turns) {
    std::unique_lock guard(lock_);
    ended_.wait(guard, [&] { return turns_ >= turns; });
  }
  std::size_t events() {
    std::lock_guard guard(lock_);
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::size_t events_ = 0;
  std::size_t turns_ = 0;
};

void BM_CodexTurnOf10000Deltas(benchmark::State& state) {
  char pattern[] = "/tmp/vellumark-codex-bench-XXXXXX";
  fs::path folder = ::mkdtemp(pattern);
  fs::path scenario = folder / "scenario.json";
  // Every turn: the deltas, then the turn's end.
  std::ofstream(scenario) << R"({"turns":[)" << [] {
    std::string turns;
    for (int turn = 0; turn < 1000; ++turn) {
      if (turn > 0) turns += ",";
      turns +=
          R"([{"type":"deltas","count":)" + std::to_string(kDeltas) +
          R"(,"text":"a few words"},{"type":"notify","method":"turn/completed","params":{"turn":{"id":"{turnId}"}}}])";
    }
    return turns;
  }() << "]}";
  ::setenv("STAND_IN_CODEX_SCRIPT", scenario.c_str(), 1);
  ::unsetenv("STAND_IN_CODEX_LOG");

  auto shell = std::make_shared<TurnWatcher>();
  auto registry = vellumark::codex::new_codex_session_registry();
  auto started = vellumark::codex::start_codex_app_server_session(
      *registry, shell, {"bench", folder.string(), std::nullopt, STAND_IN_CODEX});
  if (!started) {
    state.SkipWithError(started.error().c_str());
    return;
  }
  std::size_t turns = 0;
  std::size_t before = shell->events();
  for (auto _ : state) {
    if (!vellumark::codex::start_codex_turn_request(*registry, "bench", "go", {}, std::nullopt)) {
      state.SkipWithError("the turn could not be sent");
      break;
    }
    shell->wait_for_turns(++turns);
  }
  state.counters["events_per_turn"] = static_cast<double>(shell->events() - before) /
                                      static_cast<double>(std::max<std::size_t>(turns, 1));
  state.SetItemsProcessed(static_cast<std::int64_t>(turns) * kDeltas);
  vellumark::codex::stop_all_codex_sessions(*registry);
  registry.reset();
  fs::remove_all(folder);
}
BENCHMARK(BM_CodexTurnOf10000Deltas)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
