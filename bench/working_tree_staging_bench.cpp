// Staging all 10,000 changes of a repository of 100,000 tracked files (a third each modified,
// deleted, and new untracked files beside them) through stage_all_working_tree_changes, undo
// snapshots and the journal entry included, against "git add -A" on an identical copy in the
// same run. Before each timed run the index goes back to HEAD ("git reset -q", untimed). It
// prints the ratio to the floor, and that of each stage of the action (inspection, one of the
// two index listings, the "git add ." through the door, the changed entries with their
// contents before, and the journal's capture after git ran with the entry) to show where the
// time goes.
// Run: build-*/bench/working_tree_staging_bench (generating the repositories takes a while).
#include "bench_support.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_add.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "working_tree/actions/index_changes.h"
#include "working_tree/actions/stage_paths.h"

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

// One listing of the index; the action takes one before git runs and one after it.
void BM_StageIndexListing(benchmark::State& state) {
  repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
  for (auto _ : state) {
    auto listed = vellumark::list_index(repositories().ours);
    if (!listed) state.SkipWithError(listed.error().text().c_str());
  }
}

// The entries git changed, with their contents before, from the two listings.
void BM_StageEntriesBefore(benchmark::State& state) {
  repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
  auto before = vellumark::list_index(repositories().ours).value();
  repositories().workspace.run_git(repositories().ours, {"add", "."});
  auto after = vellumark::list_index(repositories().ours).value();
  for (auto _ : state) {
    auto captured = vellumark::index_entries_before(repositories().ours, before, after);
    if (!captured) state.SkipWithError(captured.error().text().c_str());
    benchmark::DoNotOptimize(captured);
  }
}

// The action's own "git add .", through the door.
void BM_StageAddRun(benchmark::State& state) {
  for (auto _ : state) {
    unstage_all(state, repositories().ours);
    auto added = vellumark::run_git_checked(vellumark::add_all_run(repositories().ours));
    if (!added) state.SkipWithError(added.error().text().c_str());
  }
}

// The journal's capture after git ran, compared with the entries before, and the entry.
void BM_StageJournalEntry(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    repositories().workspace.run_git(repositories().ours, {"reset", "-q"});
    auto before = vellumark::list_index(repositories().ours).value();
    repositories().workspace.run_git(repositories().ours, {"add", "."});
    auto after = vellumark::list_index(repositories().ours).value();
    auto captured = vellumark::index_entries_before(repositories().ours, before, after);
    state.ResumeTiming();
    if (!captured) {
      state.SkipWithError(captured.error().text().c_str());
      continue;
    }
    auto recorded = vellumark::record_working_tree_action(repositories().ours, repositories().ours,
                                                          "Stage all files", std::move(*captured));
    if (!recorded) state.SkipWithError(recorded.error().text().c_str());
  }
}

BENCHMARK(BM_FloorGitAddAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageInspection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageIndexListing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageEntriesBefore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageAddRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageJournalEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
      {run("BM_StageIndexListing", "2.000"), floor},
      {run("BM_StageEntriesBefore", "2.000"), floor},
      {run("BM_StageAddRun", "2.000"), floor},
      {run("BM_StageJournalEntry", "2.000"), floor},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
