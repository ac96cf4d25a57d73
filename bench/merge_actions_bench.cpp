// The merge plans and operation recovery against git doing the same reads, in one run:
// - the recovery plan of a merge stopped with 200 and with 2,000 conflicted paths against
//   "git diff --name-only --diff-filter=U -z" plus one "git check-attr -z --stdin merge" of
//   those paths, with the git runs the plan starts (they must not grow with the paths);
// - the plan of merging a branch 100,000 commits ahead: its time against "git log" of the
//   range, the size of the reply the window would get and the process's peak memory.
// Printed, never asserted. Run: build/bench/merge_actions_bench (generating takes a minute).
#include <sys/resource.h>

#include <fstream>
#include <map>

#include "bench_support.h"
#include "git_command/git_runner.h"
#include "history_actions/merge_plan.h"
#include "history_actions/recovery_plan.h"
#include "history_repository_generator.h"
#include "platform/child_run.h"
#include "records/record_fields.h"

namespace {

namespace fs = std::filesystem;
using vellumark::bench::BenchWorkspace;

BenchWorkspace& workspace() {
  static BenchWorkspace instance;
  return instance;
}

void shell(const std::string& script) {
  if (std::system(script.c_str()) != 0) std::abort();
}

// A merge stopped with every one of `files` paths conflicted, and those paths NUL-ended.
struct ConflictedMerge {
  fs::path repo;
  std::string paths_input;
  explicit ConflictedMerge(int files) {
    repo = workspace().generate("conflicts-" + std::to_string(files), files, 0);
    const std::string at = "'" + repo.string() + "'";
    auto rewrite_all = [&](const std::string& content) {
      for (int i = 0; i < files; ++i) {
        std::ofstream(repo / BenchWorkspace::file_name(i), std::ios::binary) << content;
      }
    };
    shell("git -C " + at + " config user.name Bench && git -C " + at +
          " config user.email bench@example.invalid && git -C " + at + " switch -q -c theirs");
    rewrite_all("theirs\n");
    shell("git -C " + at + " commit -qam theirs && git -C " + at + " switch -q main");
    rewrite_all("ours\n");
    shell("git -C " + at + " commit -qam ours && (git -C " + at +
          " merge -q theirs > /dev/null 2>&1; true)");
    for (int i = 0; i < files; ++i) {
      paths_input += BenchWorkspace::file_name(i);
      paths_input += '\0';
    }
  }
};
ConflictedMerge& conflicted(int files) {
  static std::map<int, ConflictedMerge> instances;
  auto found = instances.find(files);
  if (found == instances.end()) found = instances.emplace(files, ConflictedMerge(files)).first;
  return found->second;
}

void BM_RecoveryPlan(benchmark::State& state) {
  ConflictedMerge& merge = conflicted(static_cast<int>(state.range(0)));
  std::uint64_t runs = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    std::uint64_t before = vellumark::git_runs_started();
    auto plan = vellumark::plan_operation_recovery_work(merge.repo);
    runs = vellumark::git_runs_started() - before;
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    paths = plan->conflicted_paths.size();
  }
  state.counters["git_runs"] = static_cast<double>(runs);
  state.counters["conflicted"] = static_cast<double>(paths);
}

void BM_UnmergedAndCheckAttrFloor(benchmark::State& state) {
  ConflictedMerge& merge = conflicted(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    workspace().run_git(merge.repo, {"diff", "--name-only", "--diff-filter=U", "-z"});
    vellumark::platform::ChildCommand command("/usr/bin/git");
    const std::vector<std::string> arguments = {"-C", merge.repo.string(), "check-attr",
                                                "-z", "--stdin",           "merge"};
    command.args(arguments);
    command.stdin_from(vellumark::platform::ChildInput::Pipe);
    vellumark::platform::ChildRunOptions options;
    options.input = merge.paths_input;
    if (!vellumark::platform::run_child(command, options)) std::abort();
  }
}

// "main" 100,000 commits ahead of "old", which is checked out at the first commit.
struct FarAhead {
  fs::path repo;
  std::string root;
  FarAhead() {
    vellumark::bench::HistoryRepositoryPlan plan;
    plan.commits = 100'000;
    plan.branches = 1;
    repo = fs::path(workspace().generate("ahead-base", 1, 0)).parent_path() / "ahead";
    if (!vellumark::bench::generate_history_repository("/usr/bin/git", repo, plan)) std::abort();
    shell("git -C '" + repo.string() + "' switch -q -c old main~99999");
    root = "main~99999";
  }
};
FarAhead& far_ahead() {
  static FarAhead instance;
  return instance;
}

void BM_MergePlanFarAhead(benchmark::State& state) {
  far_ahead();
  std::size_t reply_bytes = 0;
  std::uint64_t commits = 0;
  for (auto _ : state) {
    auto plan = vellumark::plan_merge_work(far_ahead().repo, "main");
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    reply_bytes = vellumark::records::encode(*plan)->size();
    commits = plan->commit_count;
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  state.counters["commits_counted"] = static_cast<double>(commits);
}

void BM_GitLogAheadFloor(benchmark::State& state) {
  far_ahead();
  for (auto _ : state) {
    workspace().run_git(far_ahead().repo, {"log", "--format=%H%x1f%s", "old..main"});
  }
}

BENCHMARK(BM_RecoveryPlan)
    ->Arg(200)
    ->Arg(2'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_UnmergedAndCheckAttrFloor)
    ->Arg(200)
    ->Arg(2'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_MergePlanFarAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GitLogAheadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto timed = [](const char* name, int paths) {
    return std::string(name) + "/" + std::to_string(paths) + "/min_time:2.000/real_time";
  };
  auto counted = [](const char* name) { return std::string(name) + "/iterations:3/real_time"; };
  vellumark::bench::RatioReporter reporter({
      {timed("BM_RecoveryPlan", 200), timed("BM_UnmergedAndCheckAttrFloor", 200)},
      {timed("BM_RecoveryPlan", 2'000), timed("BM_UnmergedAndCheckAttrFloor", 2'000)},
      {counted("BM_MergePlanFarAhead"), counted("BM_GitLogAheadFloor")},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of the whole run: %ld MiB\n", usage.ru_maxrss / 1024);
  benchmark::Shutdown();
  return 0;
}
