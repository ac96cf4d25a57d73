// Staging all 10,000 changes of a repository of 100,000 tracked files (a third each modified,
// deleted, and new untracked files beside them) through stage_all_working_tree_changes, undo
// snapshots and the journal entry included, against "git add -A" on an identical copy in the
// same run. Before each timed run the index goes back to HEAD ("git reset -q", untimed). It
// prints the ratio to the floor, and that of each stage of the action (inspection, status
// read, index snapshot) to show where the time goes; the action's own "git add ." is the rest.
// Run: build-*/bench/working_tree_staging_bench (generating the repositories takes a while).
#include "bench_support.h"
#include "history_actions/working_tree_snapshot.h"
#include "repository/inspect_repository.h"
#include "working_tree/actions/path_selection.h"
#include "working_tree/actions/stage_paths.h"
#include "working_tree/cli_status.h"

namespace {

using vellumark::bench::BenchWorkspace;

struct StagingRepositories {
  BenchWorkspace workspace;
  std::filesystem::path ours = changed(workspace.generate("ours", 100'000, 1));
  std::filesystem::path floor = changed(workspace.generate("floor", 100'000, 1));

  static std::filesystem::path changed(std::filesystem::path repo) {
    for (int i = 0; i < 100'000; i += 10) {
      std::filesystem::path file = repo / BenchWorkspace::file_name(i);
      switch ((i / 10) % 3) {
        case 0:
          std::ofstream(file, std::ios::app) << "changed\n";
          break;
        case 1:
          std::filesystem::remove(file);
          break;
        default:
          std::ofstream(file.parent_path() / ("new" + std::to_string(i) + ".txt")) << "new\n";
      }
    }
    return repo;
  }
};

StagingRepositories& repositories() {
  static StagingRepositories instance;
  return instance;
}

void unstage_all(benchmark::State& state, const std::filesystem::path& repo) {
  state.PauseTiming();
  repositories().workspace.run_git(repo, {"reset", "-q"});
  state.ResumeTiming();
}

void BM_FloorGitAddAll(benchmark::State& state) {
  for (auto _ : state) {
    unstage_all(state, repositories().floor);
    repositories().workspace.run_git(repositories().floor, {"add", "-A"});
  }
}

void BM_StageAll(benchmark::State& state) {
  for (auto _ : state) {
    unstage_all(state, repositories().ours);
    auto staged = vellumark::stage_all_working_tree_changes_work(repositories().ours.string());
    if (!staged) state.SkipWithError(staged.error().text().c_str());
  }
}

// The stages of the action, each alone, on the unstaged repository.
void BM_StageInspection(benchmark::State& state) {
  repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
  for (auto _ : state) {
    auto snapshot = vellumark::inspect_repository_retrying(repositories().ours.string());
    if (!snapshot) state.SkipWithError(snapshot.error().text().c_str());
  }
}

void BM_StageStatusRead(benchmark::State& state) {
  repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
  for (auto _ : state) {
    auto entries = vellumark::read_status_with_ignored(repositories().ours);
    if (!entries) state.SkipWithError(entries.error().text().c_str());
  }
}

// One capture: the action takes one before git runs and one after to compare.
void BM_StageIndexSnapshot(benchmark::State& state) {
  repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
  auto entries = vellumark::read_status_with_ignored(repositories().ours);
  if (!entries) {
    state.SkipWithError(entries.error().text().c_str());
    return;
  }
  std::vector<std::string> paths;
  for (const auto& entry : *entries) {
    if (!entry.ignored) paths.push_back(vellumark::snapshot_path(entry.path));
  }
  for (auto _ : state) {
    auto captured = vellumark::capture_working_tree_snapshot(
        repositories().ours, repositories().ours, paths, false, true);
    if (!captured) state.SkipWithError(captured.error().text().c_str());
    benchmark::DoNotOptimize(captured);
  }
}

BENCHMARK(BM_FloorGitAddAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageInspection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageStatusRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageIndexSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repositories();  // generate before any timing
  auto run = [](const char* name, const char* time) {
    return std::string(name) + "/min_time:" + time + "/real_time";
  };
  const std::string floor = run("BM_FloorGitAddAll", "3.000");
  vellumark::bench::RatioReporter reporter({
      {run("BM_StageAll", "3.000"), floor},
      {run("BM_StageInspection", "2.000"), floor},
      {run("BM_StageStatusRead", "2.000"), floor},
      {run("BM_StageIndexSnapshot", "2.000"), floor},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
