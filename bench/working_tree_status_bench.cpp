// The cost of the working-tree status the interface polls, through each read backend, on a
// repository of 100,000 tracked files and 10,000 changes (a quarter each modified, modified and
// staged, deleted, and new untracked files), against the floor of
// "git status --porcelain=v2 -z" alone. It prints each backend's ratio to the floor, and the
// ratio of each stage of the git road (inspection, status records, line counts and the two
// numstat runs inside them), which add up to that road's time.
// Run: build-*/bench/working_tree_status_bench (generating the repository takes a while).
#include "bench_support.h"
#include "repository/inspect_repository.h"
#include "working_tree/cli_status.h"
#include "working_tree/line_counts.h"
#include "working_tree/working_tree_status_query.h"

namespace {

using vellumark::bench::BenchWorkspace;

struct ChangedRepository {
  BenchWorkspace workspace;
  std::filesystem::path repo = changed(workspace.generate("status", 100'000, 10));

  std::filesystem::path changed(std::filesystem::path repo) {
    std::vector<std::string> to_stage = {"add", "--"};
    for (int i = 0; i < 100'000; i += 10) {
      std::filesystem::path file = repo / BenchWorkspace::file_name(i);
      switch ((i / 10) % 4) {
        case 0:
          std::ofstream(file, std::ios::app) << "changed\n";
          break;
        case 1:
          std::ofstream(file, std::ios::app) << "staged\n";
          to_stage.push_back(BenchWorkspace::file_name(i));
          break;
        case 2:
          std::filesystem::remove(file);
          break;
        default:
          std::ofstream(file.parent_path() / ("new" + std::to_string(i) + ".txt")) << "new\nfile\n";
      }
    }
    workspace.run_git(repo, to_stage);
    return repo;
  }
};

ChangedRepository& repository() {
  static ChangedRepository instance;
  return instance;
}

void BM_Floor(benchmark::State& state) {
  for (auto _ : state) {
    repository().workspace.run_git(repository().repo, {"status", "--porcelain=v2", "-z"});
  }
}

void status_through(benchmark::State& state, const char* backend) {
  ::setenv("VELLUMARK_READ_BACKEND", backend, 1);
  // The repository's snapshot kept between polls, as the application keeps it.
  auto caches = std::make_shared<vellumark::RepositoryCaches>();
  for (auto _ : state) {
    auto status = vellumark::query_working_tree_status_work(
        vellumark::CallContext(repository().repo, caches), 1);
    if (!status) state.SkipWithError(status.error().text().c_str());
    benchmark::DoNotOptimize(status);
  }
  ::unsetenv("VELLUMARK_READ_BACKEND");
}

void BM_StatusThroughGit(benchmark::State& state) { status_through(state, "cli"); }
void BM_StatusThroughLibgit2(benchmark::State& state) { status_through(state, "libgit2"); }

// The stages of the git road, each on its own, to show where its time goes.
void BM_StageInspection(benchmark::State& state) {
  for (auto _ : state) {
    auto snapshot = vellumark::inspect_repository_retrying(repository().repo.string());
    if (!snapshot) state.SkipWithError(snapshot.error().text().c_str());
  }
}

void BM_StageStatusRecords(benchmark::State& state) {
  for (auto _ : state) {
    auto entries = vellumark::read_cli_status_records(repository().repo);
    if (!entries) state.SkipWithError(entries.error().text().c_str());
  }
}

void BM_StageLineCounts(benchmark::State& state) {
  auto entries = vellumark::read_cli_status_records(repository().repo);
  if (!entries) {
    state.SkipWithError(entries.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    std::vector<vellumark::WorkingTreeStatusEntry> counted = *entries;
    auto applied = vellumark::apply_line_counts(repository().repo, repository().repo, counted);
    if (!applied) state.SkipWithError(applied.error().text().c_str());
  }
}

void numstat_of(benchmark::State& state, bool cached) {
  for (auto _ : state) {
    auto counts = vellumark::read_numstat_counts(repository().repo, cached);
    if (!counts) state.SkipWithError(counts.error().text().c_str());
  }
}

void BM_StageUnstagedNumstat(benchmark::State& state) { numstat_of(state, false); }
void BM_StageStagedNumstat(benchmark::State& state) { numstat_of(state, true); }

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatusThroughGit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatusThroughLibgit2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageInspection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageStatusRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageLineCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageUnstagedNumstat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageStagedNumstat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repository();  // generate before any timing
  // Google Benchmark names each run after its settings: a minimum time, timed by the wall clock.
  auto run = [](const char* name) { return std::string(name) + "/min_time:2.000/real_time"; };
  vellumark::bench::RatioReporter reporter({
      {run("BM_StatusThroughGit"), run("BM_Floor")},
      {run("BM_StatusThroughLibgit2"), run("BM_Floor")},
      {run("BM_StageInspection"), run("BM_Floor")},
      {run("BM_StageStatusRecords"), run("BM_Floor")},
      {run("BM_StageLineCounts"), run("BM_Floor")},
      {run("BM_StageUnstagedNumstat"), run("BM_Floor")},
      {run("BM_StageStagedNumstat"), run("BM_Floor")},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
