// The tag shorthand "v~next" on a linear history with no "v" tag, so every commit message since
// the root is read (the generated messages hold no major bump), against
// "git log --format=%B%x1e" of the same target with its output dropped as the floor. Each run
// also reports the peak resident memory of this process and of its git children (getrusage
// high-water marks, in MiB; they only grow, so the smaller history runs first and the floor,
// whose output is dropped as it is read, last).
// Run: build/bench/tag_shorthand_bench
#include <map>

#include "bench_support.h"
#include "branch_actions/actions/tag_shorthand.h"
#include "history_repository_generator.h"

namespace {

using vellumark::bench::HistoryRepositoryPlan;

std::filesystem::path repository_of(std::uint64_t commits) {
  static vellumark::bench::BenchWorkspace workspace;
  static std::map<std::uint64_t, std::filesystem::path> made;
  auto& path = made[commits];
  if (path.empty()) {
    path = std::filesystem::path(std::getenv("HOME")) / ("linear-" + std::to_string(commits));
    HistoryRepositoryPlan plan;
    plan.commits = commits;
    plan.branches = 1;
    std::string git =
        vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
    if (!vellumark::bench::generate_history_repository(git, path, plan)) std::abort();
  }
  return path;
}

void BM_ResolveTagShorthand(benchmark::State& state) {
  std::filesystem::path repo = repository_of(static_cast<std::uint64_t>(state.range(0)));
  for (auto _ : state) {
    auto resolved = vellumark::resolve_tag_shorthand_work(repo, "v~next", "main");
    if (!resolved || !resolved->changed) std::abort();
    benchmark::DoNotOptimize(resolved);
  }
  vellumark::bench::report_peak_memory(state);
}

void BM_GitLogFloor(benchmark::State& state) {
  std::filesystem::path repo = repository_of(static_cast<std::uint64_t>(state.range(0)));
  std::string git =
      vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
  for (auto _ : state) {
    vellumark::platform::ChildCommand command(git);
    command.arg("-C").arg(repo.string()).arg("log").arg("--format=%B%x1e").arg("main");
    vellumark::platform::ChildRunOptions options;
    options.output_limit = 0;
    if (!vellumark::platform::run_child(command, options)) std::abort();
  }
  vellumark::bench::report_peak_memory(state);
}

BENCHMARK(BM_ResolveTagShorthand)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLogFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vellumark::bench::RatioReporter reporter(
      {{"BM_ResolveTagShorthand/100000", "BM_GitLogFloor/100000"},
       {"BM_ResolveTagShorthand/1000000", "BM_GitLogFloor/1000000"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
