// The commit actions and the undo journal against git doing the same work, in one run:
// - undo of "stage all" of 10,000 changed files (capture, git add -A, record, undo) against
//   git add -A and git reset -q of them, with the git runs each side starts;
// - a capture of two paths in a 100,000-entry index against "git ls-files -s -z" of the two;
// - the plan and the execute of a 500-commit cherry-pick selection against "git show --numstat"
//   of the commits and a plain "git cherry-pick" of them;
// - a reset plan 500,000 commits back: its time against "git log" of the range, the process's
//   peak memory and the size of the reply the window would get.
// Printed, never asserted. Run: build-*/bench/history_actions_bench (generating takes minutes).
#include <sys/resource.h>

#include <chrono>

#include "bench_support.h"
#include "git_command/tool_search_path.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/version_gate.h"
#include "history_actions/cherry_pick_selection.h"
#include "history_actions/reset_action.h"
#include "history_actions/undo_recording.h"
#include "history_actions/undo_redo.h"
#include "history_actions/working_tree_snapshot.h"
#include "history_repository_generator.h"
#include "records/record_fields.h"

namespace {

namespace fs = std::filesystem;
using vellumark::bench::BenchWorkspace;

BenchWorkspace& workspace() {
  static BenchWorkspace instance;
  return instance;
}

std::string git_stdout(const fs::path& repo, const std::vector<std::string>& args) {
  vellumark::platform::ChildCommand command("/usr/bin/git");
  command.arg("-C").arg(repo.string()).args(args);
  command.stdout_to(vellumark::platform::ChildOutput::Pipe);
  auto run = vellumark::platform::run_child(command);
  if (!run) std::abort();
  std::string out = run->stdout_bytes;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A repository of a linear history of `commits`, "main" checked out, and its first commit.
fs::path generated_history(const std::string& name, std::uint64_t commits) {
  vellumark::bench::HistoryRepositoryPlan plan;
  plan.commits = commits;
  plan.branches = 1;
  fs::path repo = fs::path(workspace().generate(name + "-base", 1, 0)).parent_path() / name;
  if (!vellumark::bench::generate_history_repository("/usr/bin/git", repo, plan)) std::abort();
  return repo;
}

// 10,000 tracked files, each changed in the working tree.
struct StagingRepository {
  fs::path repo = workspace().generate("staging", 10'000, 0);
  std::vector<std::string> paths;
  StagingRepository() {
    for (int i = 0; i < 10'000; ++i) {
      paths.push_back(BenchWorkspace::file_name(i));
      std::ofstream(repo / paths.back(), std::ios::app) << "changed\n";
    }
  }
};
StagingRepository& staging() {
  static StagingRepository instance;
  return instance;
}

// The seconds each step of a stage all and its undo took, summed over the iterations.
struct StageAllSteps {
  double capture = 0;
  double stage = 0;
  double record = 0;
  double undo = 0;
};

// Capture, stage all, record, undo: the index ends as it began.
void stage_all_and_undo(const std::vector<std::string>& paths, StageAllSteps* steps = nullptr) {
  const fs::path& repo = staging().repo;
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark = Clock::now();
  auto step = [&](double StageAllSteps::*field) {
    Clock::time_point now = Clock::now();
    if (steps) steps->*field += std::chrono::duration<double>(now - mark).count();
    mark = now;
  };
  auto captured = vellumark::capture_working_tree_snapshot(repo, repo, paths, false, true);
  if (!captured) std::abort();
  step(&StageAllSteps::capture);
  workspace().run_git(repo, {"add", "-A"});
  step(&StageAllSteps::stage);
  if (!vellumark::record_working_tree_action(repo, repo, "Stage all", std::move(*captured))) {
    std::abort();
  }
  step(&StageAllSteps::record);
  if (!vellumark::undo_redo_app_action(repo, vellumark::UndoDirection::Undo)) std::abort();
  step(&StageAllSteps::undo);
}

// With the milliseconds of each step per iteration as counters.
void BM_UndoStageAll(benchmark::State& state) {
  staging();
  StageAllSteps steps;
  for (auto _ : state) stage_all_and_undo(staging().paths, &steps);
  auto per_iteration = [&](double seconds) {
    return benchmark::Counter(seconds * 1000 / static_cast<double>(state.iterations()));
  };
  state.counters["capture_ms"] = per_iteration(steps.capture);
  state.counters["stage_ms"] = per_iteration(steps.stage);
  state.counters["record_ms"] = per_iteration(steps.record);
  state.counters["undo_ms"] = per_iteration(steps.undo);
}

void BM_GitAddAndResetFloor(benchmark::State& state) {
  staging();
  for (auto _ : state) {
    workspace().run_git(staging().repo, {"add", "-A"});
    workspace().run_git(staging().repo, {"reset", "-q"});
  }
}

// The git runs one stage-all-and-undo starts, for 100 and for 10,000 paths, through a git
// that counts its runs (the version probe included), as counters.
void BM_StageAllGitRuns(benchmark::State& state) {
  fs::path counter = staging().repo.parent_path() / "counting-git";
  fs::path log = staging().repo.parent_path() / "git-runs";
  {
    std::ofstream script(counter);
    script << "#!/bin/sh\necho run >> '" << log.string() << "'\nexec /usr/bin/git \"$@\"\n";
  }
  fs::permissions(counter, fs::perms::owner_all);
  // The located git and its version check are remembered: both are forgotten on each switch.
  auto use_git = [](const char* program) {
    if (program)
      ::setenv("VELLUMARK_GIT", program, 1);
    else
      ::unsetenv("VELLUMARK_GIT");
    vellumark::advance_tool_configuration_generation();
    vellumark::forget_git_startup_check();
  };
  use_git(counter.c_str());
  for (auto _ : state) {
    for (std::size_t count : {std::size_t{100}, std::size_t{10'000}}) {
      std::ofstream(log, std::ios::trunc).close();
      std::vector<std::string> paths(staging().paths.begin(),
                                     staging().paths.begin() + static_cast<std::ptrdiff_t>(count));
      stage_all_and_undo(paths);
      std::ifstream runs(log);
      std::size_t spawned = 0;
      for (std::string line; std::getline(runs, line);) ++spawned;
      state.counters["git_runs_" + std::to_string(count) + "_paths"] = static_cast<double>(spawned);
      // Undo took back only the paths captured: the others go back to unstaged.
      workspace().run_git(staging().repo, {"reset", "-q"});
    }
  }
  use_git(nullptr);
}

// A 100,000-entry index.
struct LargeIndex {
  fs::path repo = workspace().generate("large-index", 100'000, 0);
  std::vector<std::string> two = {BenchWorkspace::file_name(17), BenchWorkspace::file_name(99'999)};
};
LargeIndex& large_index() {
  static LargeIndex instance;
  return instance;
}

void BM_CaptureTwoPaths(benchmark::State& state) {
  large_index();
  for (auto _ : state) {
    auto captured = vellumark::capture_working_tree_snapshot(large_index().repo, std::nullopt,
                                                             large_index().two, false, true);
    if (!captured) state.SkipWithError(captured.error().text().c_str());
  }
}

void BM_LsFilesTwoPathsFloor(benchmark::State& state) {
  large_index();
  for (auto _ : state) {
    workspace().run_git(large_index().repo,
                        {"ls-files", "-s", "-z", "--", large_index().two[0], large_index().two[1]});
  }
}

// "main" and a "picks" branch of 500 commits from main's first commit, each adding a file.
struct SelectionRepository {
  fs::path repo;
  std::vector<std::string> picks;
  std::string head;
  SelectionRepository() {
    repo = generated_history("selection", 2'000);
    std::string fork = git_stdout(repo, {"rev-list", "--max-parents=0", "main"});
    workspace().run_git(repo, {"switch", "-q", "-c", "picks", fork});
    for (int i = 0; i < 500; ++i) {
      std::string name = "pick" + std::to_string(i) + ".txt";
      std::ofstream(repo / name) << "pick " << i << "\n";
      workspace().run_git(repo, {"add", name});
      workspace().run_git(repo, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid",
                                 "commit", "-q", "-m", "pick " + std::to_string(i)});
    }
    workspace().run_git(repo, {"switch", "-q", "main"});
    std::string listed = git_stdout(repo, {"rev-list", "--reverse", "main..picks"});
    for (std::string_view line : vellumark::output_lines(listed)) picks.emplace_back(line);
    head = git_stdout(repo, {"rev-parse", "main"});
    workspace().run_git(repo, {"config", "user.name", "Bench"});
    workspace().run_git(repo, {"config", "user.email", "bench@example.invalid"});
  }
};
SelectionRepository& selection() {
  static SelectionRepository instance;
  return instance;
}

void BM_SelectionPlan(benchmark::State& state) {
  selection();
  for (auto _ : state) {
    auto plan = vellumark::plan_cherry_pick_selection_work(selection().repo, selection().picks);
    if (!plan) state.SkipWithError(plan.error().text().c_str());
  }
}

void BM_ShowNumstatFloor(benchmark::State& state) {
  selection();
  std::vector<std::string> args = {"show", "--numstat", "--format=%H%x1f%P%x1f%s"};
  args.insert(args.end(), selection().picks.begin(), selection().picks.end());
  for (auto _ : state) workspace().run_git(selection().repo, args);
}

void BM_SelectionExecute(benchmark::State& state) {
  selection();
  for (auto _ : state) {
    auto result = vellumark::execute_cherry_pick_selection_work(selection().repo, selection().picks,
                                                                selection().head);
    if (!result) state.SkipWithError(result.error().text().c_str());
    state.PauseTiming();
    workspace().run_git(selection().repo, {"reset", "-q", "--hard", selection().head});
    state.ResumeTiming();
  }
}

void BM_CherryPickFloor(benchmark::State& state) {
  selection();
  std::vector<std::string> args = {"cherry-pick", "--no-edit"};
  args.insert(args.end(), selection().picks.begin(), selection().picks.end());
  for (auto _ : state) {
    workspace().run_git(selection().repo, args);
    state.PauseTiming();
    workspace().run_git(selection().repo, {"reset", "-q", "--hard", selection().head});
    state.ResumeTiming();
  }
}

// A linear history of 500,000 commits; the reset goes back to its first commit.
struct DeepHistory {
  fs::path repo;
  std::string root;
  DeepHistory() {
    repo = generated_history("deep", 500'000);
    root = git_stdout(repo, {"rev-list", "--max-parents=0", "main"});
  }
};
DeepHistory& deep() {
  static DeepHistory instance;
  return instance;
}

void BM_ResetPlanFarBack(benchmark::State& state) {
  deep();
  vellumark::bench::measure_plan_reply(
      state, [] { return vellumark::plan_reset_preview(deep().repo, deep().root); });
}

void BM_GitLogRangeFloor(benchmark::State& state) {
  deep();
  for (auto _ : state) {
    workspace().run_git(deep().repo, {"log", "--format=%H%x1f%s", deep().root + "..main"});
  }
}

BENCHMARK(BM_UndoStageAll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GitAddAndResetFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_StageAllGitRuns)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CaptureTwoPaths)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LsFilesTwoPathsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SelectionPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShowNumstatFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelectionExecute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CherryPickFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ResetPlanFarBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GitLogRangeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Each repository is built the first time a benchmark that needs it runs, before its timed
  // loop, so a filter builds only what it runs.
  auto timed = [](const char* name) { return std::string(name) + "/min_time:3.000/real_time"; };
  auto short_timed = [](const char* name) {
    return std::string(name) + "/min_time:2.000/real_time";
  };
  auto counted = [](const char* name) { return std::string(name) + "/iterations:3/real_time"; };
  vellumark::bench::RatioReporter reporter({
      {timed("BM_UndoStageAll"), timed("BM_GitAddAndResetFloor")},
      {short_timed("BM_CaptureTwoPaths"), short_timed("BM_LsFilesTwoPathsFloor")},
      {counted("BM_SelectionPlan"), counted("BM_ShowNumstatFloor")},
      {counted("BM_SelectionExecute"), counted("BM_CherryPickFloor")},
      {counted("BM_ResetPlanFarBack"), counted("BM_GitLogRangeFloor")},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of the whole run: %ld MiB\n", usage.ru_maxrss / 1024);
  benchmark::Shutdown();
  return 0;
}
