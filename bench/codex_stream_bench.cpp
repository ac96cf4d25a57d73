// The Codex session reader against the tests' stand-in app-server: a turn that streams 10,000
// "item/agentMessage/delta" lines, from "turn/start" written to "turn/completed" emitted, each
// line parsed and turned into one event for the page.
// Run: build/bench/codex_stream_bench. Once, on a shared machine under load 18 (8 cores):
// 104 ms a turn, 10,001 events, the stand-in's own writing included.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "built_programs.h"
#include "codex_bare_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDeltas = 10'000;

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

  std::size_t turns = 0;
  {
    auto session = vellumark::bench::BareCodexSession::start(
        vellumark::bench::stand_in_codex_program(), folder);
    if (!session) {
      state.SkipWithError(session.error().c_str());
      return;
    }
    const std::size_t before = (*session)->watcher().events();
    for (auto _ : state) {
      if (auto turn = (*session)->run_turn(); !turn) {
        state.SkipWithError(turn.error().c_str());
        break;
      }
      ++turns;
    }
    state.counters["events_per_turn"] =
        static_cast<double>((*session)->watcher().events() - before) /
        static_cast<double>(std::max<std::size_t>(turns, 1));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(turns) * kDeltas);
  fs::remove_all(folder);
}
BENCHMARK(BM_CodexTurnOf10000Deltas)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
