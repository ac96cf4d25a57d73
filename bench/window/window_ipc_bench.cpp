// The real window under Xvfb: IPC round trips of a no-op command and of 1 MB and 10 MB
// replies, events per second from a worker thread, and process start to the main page loaded.
// Times are taken inside the page, so the WebDriver traffic around them does not count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "window_session.h"

namespace {

using vellumark::e2e::Json;
using vellumark::e2e::WindowSession;

// Starts the window on first use and keeps it until the program ends, so the benchmarks that call
// this share one window and its start falls outside their page-side times.
WindowSession& shared_session() {
  static std::unique_ptr<WindowSession> session = std::make_unique<WindowSession>("bench");
  return *session;
}

// Runs `calls` sequential invocations in the page; the seconds per call.
double seconds_per_call(const std::string& command, const std::string& args, int calls) {
  // `command` is quoted as a JSON string, but `args` is pasted in as page code and must be a valid
  // expression. The clock is read only around the whole loop: 200 calls in 100 ms give 100 / 200 /
  // 1000 = 0.0005 s each.
  auto measured = shared_session().in_page(
      "const start = performance.now();"
      "for (let i = 0; i < " +
          std::to_string(calls) + "; i += 1) await ipc.invoke(" + Json(command).dump() + ", " +
          args +
          ");"
          "return (performance.now() - start) / " +
          std::to_string(calls) + " / 1000;",
      std::chrono::seconds(120));
  if (!measured) throw std::runtime_error(measured.error());
  return measured->get<double>();
}

void RoundTrip(benchmark::State& state, const std::string& command, const std::string& args,
               int calls) {
  // One iteration is a whole batch but reports the time of a single call, so 20 iterations of 200
  // calls make 4,000 invocations.
  for (auto _ : state) state.SetIterationTime(seconds_per_call(command, args, calls));
}

void BM_IpcRoundTripNoOp(benchmark::State& state) {
  RoundTrip(state, "app_diagnostics_log_path", "{}", 200);
}
void BM_IpcRoundTripReply1MB(benchmark::State& state) {
  RoundTrip(state, "e2e_reply", "{\"bytes\": 1048576}", 10);
  // Counts one reply per iteration, not ten, because the iteration time is already that of one
  // call.
  state.SetBytesProcessed(state.iterations() * 1048576);
}
void BM_IpcRoundTripReply10MB(benchmark::State& state) {
  RoundTrip(state, "e2e_reply", "{\"bytes\": 10485760}", 3);
  state.SetBytesProcessed(state.iterations() * 10485760);
}

void BM_EventsFromWorkerThread(benchmark::State& state) {
  const int count = 100000;
  for (auto _ : state) {
    // The listener is in place before the command is sent, so no event is missed, and the clock
    // stops at the last event rather than at the command's reply. Calling stop() keeps this
    // listener from counting the next iteration's events.
    auto measured = shared_session().in_page(
        "let seen = 0, finish;"
        "const all = new Promise((resolve) => { finish = resolve; });"
        "const stop = await ipc.listen('bench-events', () => { if (++seen === " +
            std::to_string(count) +
            ") finish(); });"
            "const start = performance.now();"
            "await ipc.invoke('e2e_emit_events', { event: 'bench-events', count: " +
            std::to_string(count) +
            " });"
            "await all; const seconds = (performance.now() - start) / 1000; stop(); return "
            "seconds;",
        std::chrono::seconds(120));
    if (!measured) {
      state.SkipWithError(measured.error().c_str());
      // SkipWithError does not leave the loop by itself.
      return;
    }
    state.SetIterationTime(measured->get<double>());
  }
  // Here an iteration's time covers the full batch, so all of its events count: 3 iterations make
  // 300,000 items.
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_StartToMainPageLoaded(benchmark::State& state) {
  for (auto _ : state) {
    // The wall clock, since the page's loadEventEnd is in milliseconds since the epoch and a
    // steady clock could not be compared with it.
    auto started = std::chrono::system_clock::now();
    // A new window for each iteration, as the shared one may already be running. It closes after
    // the time is set, so closing is not measured.
    WindowSession session("bench-startup");
    auto loaded = session.in_page(
        "if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', "
        "r));"
        "return performance.timing.loadEventEnd;");
    if (!loaded) {
      state.SkipWithError(loaded.error().c_str());
      return;
    }
    double loaded_ms = loaded->get<double>();
    double started_ms =
        std::chrono::duration<double, std::milli>(started.time_since_epoch()).count();
    state.SetIterationTime((loaded_ms - started_ms) / 1000);
  }
}

}  // namespace

// Manual time makes the library use the values from SetIterationTime, and the fixed iteration
// counts stop it from choosing its own number of these slow runs.
BENCHMARK(BM_IpcRoundTripNoOp)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IpcRoundTripReply1MB)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IpcRoundTripReply10MB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventsFromWorkerThread)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMainPageLoaded)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
