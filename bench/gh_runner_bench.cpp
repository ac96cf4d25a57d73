// The GitHub CLI runner against the stand-in gh (tests' stand-in-gh): draining 16 MiB and
// 64 MiB of standard output beside the same output sent to /dev/null in the same run, and a
// 100 MiB job log of which only the 64 KiB tail is kept. The peak resident memory counter only
// grows, so the runs go from the smallest expected peak up.
// Run: build/bench/gh_runner_bench. Once, on a shared machine under load 9 (8 cores): 16 MiB
// 11.5 ms beside 9.1 ms to /dev/null (1.26x), 64 MiB 19.8 ms beside 36.2 ms (noise: 0.55x),
// the 100 MiB job log 24.8 ms beside 19.9 ms (1.25x); peak resident memory 22.4 MiB with
// a 16 MiB cap (4.9 MiB before the first run), unchanged by the 64 MiB and 100 MiB runs.
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "built_programs.h"
#include "hosting/gh_runners.h"
#include "hosting/job_log.h"
#include "stand_in_gh_folder.h"

namespace {

using vellumark::bench::RatioReporter;
using vellumark::bench::report_peak_memory;
using vellumark::bench::StandInGhFolder;

constexpr std::uint64_t kMiB = 1024ULL * 1024;

// The stand-in's canned responses: "drain N" writes N MiB, the job log of run 1 job 2 is
// 100 MiB.
std::string drain_responses() {
  return R"([{"argv":["drain","16"],"stdout_fill":)" + std::to_string(16 * kMiB) + "}," +
         R"({"argv":["drain","64"],"stdout_fill":)" + std::to_string(64 * kMiB) + "}," +
         R"({"argv_prefix":["run","view","1","--job","2"],"stdout_fill":)" +
         std::to_string(100 * kMiB) + "}]";
}

const StandInGhFolder& folder() {
  static StandInGhFolder instance(vellumark::bench::stand_in_gh_program(), drain_responses());
  return instance;
}

// The floor: the same stand-in call with its output read from the pipe and thrown away, as
// `gh ... > /dev/null` through a pipe would.
void to_dev_null(benchmark::State& state, const std::vector<std::string>& arguments) {
  for (auto _ : state) folder().run_discarding_output(arguments);
  report_peak_memory(state);
}

void BM_JobLogToDevNull(benchmark::State& state) {
  to_dev_null(state, {"run", "view", "1", "--job", "2", "--log", "--repo", "octo/hello"});
}

void BM_JobLog100MiB(benchmark::State& state) {
  (void)folder();
  std::size_t kept = 0;
  for (auto _ : state) {
    auto log = vellumark::hosting::query_hosting_job_log_work("octo/hello", 1, 2);
    if (!log || !log->truncated) std::abort();
    kept = log->text.size();
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
  report_peak_memory(state);
}

void BM_DrainToDevNull(benchmark::State& state) {
  to_dev_null(state, {"drain", std::to_string(state.range(0))});
}

// 16 MiB is kept whole; 64 MiB is drained to its end and then refused, holding only the cap.
void BM_RunnerDrain(benchmark::State& state) {
  std::vector<std::string> arguments{"drain", std::to_string(state.range(0))};
  bool within = state.range(0) <= 16;
  for (auto _ : state) {
    auto bytes = vellumark::hosting::run_gh_command(folder().gh(), arguments, std::nullopt,
                                                    vellumark::hosting::GhRequestKind::Read);
    if (bytes.has_value() != within) std::abort();
  }
  report_peak_memory(state);
}

BENCHMARK(BM_JobLogToDevNull)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JobLog100MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DrainToDevNull)
    ->Arg(16)
    ->Arg(64)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_RunnerDrain)
    ->Arg(16)
    ->Arg(64)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto named = [](const std::string& name) { return name + "/min_time:2.000/real_time"; };
  RatioReporter reporter({{named("BM_JobLog100MiB"), named("BM_JobLogToDevNull")},
                          {named("BM_RunnerDrain/16"), named("BM_DrainToDevNull/16")},
                          {named("BM_RunnerDrain/64"), named("BM_DrainToDevNull/64")}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
