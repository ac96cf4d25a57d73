// The selection rebase plan of the newest 1 and 500 commits of a linear branch of 1,000 and of
// 1,000,000 commits, with the git runs each plan starts. The plan must not grow with the
// history below the selection (it lists only the chain it needs), nor its git runs with the
// selection (parents and subjects come in one listing). Printed, never asserted; the ratios at
// the end compare the 1M history with the 1k one and 500 commits with one. Run:
// build/bench/rebase_selection_bench (generating the large history takes a few minutes).
#include <map>

#include "bench_support.h"
#include "git_command/git_runner.h"
#include "history_actions/rebase_selection.h"
#include "history_repository_generator.h"

namespace {

namespace fs = std::filesystem;
using vellumark::bench::BenchWorkspace;

BenchWorkspace& workspace() {
  static BenchWorkspace instance;
  return instance;
}

// A linear history of `commits` on main, checked out, with a commit graph.
const fs::path& linear_history(std::int64_t commits) {
  static std::map<std::int64_t, fs::path> repositories;
  auto found = repositories.find(commits);
  if (found != repositories.end()) return found->second;
  vellumark::bench::HistoryRepositoryPlan plan;
  plan.commits = static_cast<std::uint64_t>(commits);
  plan.branches = 1;
  fs::path repo = fs::path(workspace().generate("seed", 1, 0)).parent_path() /
                  ("linear-" + std::to_string(commits));
  if (!vellumark::bench::generate_history_repository("/usr/bin/git", repo, plan)) std::abort();
  return repositories.emplace(commits, repo).first->second;
}

void BM_SelectionPlan(benchmark::State& state) {
  const fs::path& repo = linear_history(state.range(0));
  std::vector<std::string> commits;
  commits.reserve(static_cast<std::size_t>(state.range(1)));
  for (std::int64_t i = 0; i < state.range(1); ++i) commits.push_back("main~" + std::to_string(i));
  std::uint64_t runs = 0;
  for (auto _ : state) {
    std::uint64_t before = vellumark::git_runs_started();
    auto plan = vellumark::plan_rebase_selection_work(repo, commits, "main~700");
    runs = vellumark::git_runs_started() - before;
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(plan->commits.size());
  }
  state.counters["git_runs"] = static_cast<double>(runs);
}

BENCHMARK(BM_SelectionPlan)
    ->Args({1'000, 1})
    ->Args({1'000, 500})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto run = [](std::int64_t commits, int selected) {
    return "BM_SelectionPlan/" + std::to_string(commits) + "/" + std::to_string(selected) +
           "/iterations:10/real_time";
  };
  vellumark::bench::RatioReporter reporter({
      {run(1'000'000, 1), run(1'000, 1)},
      {run(1'000'000, 500), run(1'000, 500)},
      {run(1'000'000, 500), run(1'000'000, 1)},
      {run(1'000, 500), run(1'000, 1)},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
