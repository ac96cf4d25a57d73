// What a capability record and a usable-check cost per call once the executable's version line
// is remembered, beside the one `git --version` run that a cold call pays. Run:
// build/bench/tool_capability_bench.
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "git_command/git_environment.h"
#include "git_command/tool_version.h"
#include "tool_compatibility/capability_evidence.h"

namespace {

// Takes the path from vellumark's own git command instead of a bare "git", so the three benchmarks
// below work on one and the same executable.
std::string git_program() {
  auto command = vellumark::git_base_command();
  if (!command) std::abort();
  return command->program().string();
}

void BM_GitVersionRun(benchmark::State& state) {
  const std::string git = git_program();
  for (auto _ : state) {
    auto line = vellumark::read_tool_version(git, std::chrono::seconds(10));
    if (!line) std::abort();
    benchmark::DoNotOptimize(line);
  }
}

void BM_RecordToolCapabilityWarm(benchmark::State& state) {
  const std::string git = git_program();
  // Made once before the loop so that the version run a cold call needs is not timed. The timed
  // calls differ from it only in their text.
  vellumark::record_tool_capability("git", git, "git_untrack_paths", "supported", "warm-up");
  for (auto _ : state) {
    vellumark::record_tool_capability("git", git, "git_untrack_paths", "supported",
                                      "Validated tracked paths and removed them from the index.");
  }
}

void BM_ToolCapabilityUsableWarm(benchmark::State& state) {
  const std::string git = git_program();
  // The benchmark registered just before this one records the same capability as supported in this
  // process, so it has to be recorded as unsupported here. The loop accepts only false: a true
  // answer means this record was not honoured, and aborts.
  vellumark::record_tool_capability("git", git, "git_untrack_paths", "unsupported", "warm-up");
  for (auto _ : state) {
    bool usable = vellumark::tool_capability_usable("git", git, "git_untrack_paths");
    if (usable) std::abort();
    benchmark::DoNotOptimize(usable);
  }
}

// One unit for all three, so the cold run and the warm calls compare directly.
BENCHMARK(BM_GitVersionRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordToolCapabilityWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolCapabilityUsableWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
