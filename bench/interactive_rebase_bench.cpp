// The scripted interactive rebase and the interactive rebase plan on a generated linear history
// of 1,000,000 commits, each beside git doing the same work:
// - dropping main~1, main~1000 and main~10000 (1, 1,000 and 10,000 commits replayed), and moving
//   each of them above HEAD, plan and execute, beside "git rebase -i" whose sequence editor is a
//   shell command making the same edit (goal: at most 1.5 times git's time);
// - the plan of the todo with 10,000 more branches, one commit each off main~1 .. main~10000,
//   beside a shell loop of "git merge-base" and "git rev-list --count" per branch (goal: at most
//   half its time). Before timing, the plan's candidates are checked against the loop's answers.
// Each replay is undone outside the timed part. Git starts the built application as its editors,
// as it does for a user (VELLUMARK_BENCH_EDITOR=self names this lighter program instead, to tell
// the application's start apart). Printed, never asserted. Run:
// build/bench/interactive_rebase_bench (generating the history takes a few minutes). With
// VELLUMARK_BENCH_LINEAR_HISTORY naming a folder, the linear history is generated there once
// and reused by later runs; --benchmark_filter='/1/' runs the depth-1 cases alone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "app/helper_modes.h"
#include "bench_support.h"
#include "built_programs.h"
#include "git_command/git_runner.h"
#include "history_actions/commit_reorder.h"
#include "history_actions/drop_commit.h"
#include "history_actions/interactive_rebase_todo.h"
#include "history_actions/rebase_editor_command.h"
#include "kept_heap.h"

namespace {

namespace fs = std::filesystem;
using vellumark::bench::BenchWorkspace;

constexpr std::uint64_t kCommits = 1'000'000;
constexpr int kBranches = 10'000;

BenchWorkspace& workspace() {
  static BenchWorkspace instance;
  return instance;
}

// The workspace's own folder (its one-commit seed repository lives there too).
const fs::path& workspace_root() {
  static const fs::path root = fs::path(workspace().generate("seed", 1, 0)).parent_path();
  return root;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string git_text(const fs::path& repo, const std::string& arguments) {
  std::string command = "git -C " + quoted(repo.string()) + " " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) std::abort();
  std::string text;
  char buffer[65536];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, read);
  }
  if (::pclose(pipe) != 0) std::abort();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void shell(const std::string& script) {
  if (std::system(script.c_str()) != 0) std::abort();
}

// The replays commit as this user.
void set_identity(const fs::path& repo) {
  shell("git -C " + quoted(repo.string()) + " config user.name Bench && git -C " +
        quoted(repo.string()) + " config user.email bench@example.invalid");
}

constexpr std::uint64_t kDepths[] = {1, 1'000, 10'000};

// The kept history of an earlier run, put back at its generated tip (a run stopped between a
// replay and its undo leaves main elsewhere); none when there is nothing kept yet.
std::optional<fs::path> kept_history(const fs::path& at) {
  std::ifstream tip_file(at.string() + ".tip");
  std::string tip;
  if (!std::getline(tip_file, tip) || tip.empty()) return std::nullopt;
  fs::remove_all(at / ".git" / "rebase-merge");
  shell("git -C " + quoted(at.string()) + " checkout -q -f main && git -C " + quoted(at.string()) +
        " reset -q --hard " + tip);
  return at;
}

// A linear history of kCommits on main, each changing one of a thousand small files, but the
// commits at the measured depths, which each add a file of their own: a drop replays the rest
// without a conflict, as a drop of an unrelated change does. With its commit graph, checked out.
const fs::path& history() {
  static const fs::path repo = [] {
    const char* keep = std::getenv("VELLUMARK_BENCH_LINEAR_HISTORY");
    const bool kept = keep != nullptr && *keep != '\0';
    fs::path at = kept ? fs::absolute(keep) : workspace_root() / "linear";
    if (kept) {
      workspace();  // HOME and the git variables set as for a generated one
      if (auto earlier = kept_history(at)) return *earlier;
      fs::remove_all(at);
    }
    shell("git init -q -b main " + quoted(at.string()));
    FILE* pipe = ::popen((kKeptHeapPrefix + std::string("git -C ") + quoted(at.string()) +
                          " fast-import --quiet --done")
                             .c_str(),
                         "w");
    if (pipe == nullptr) std::abort();
    for (std::uint64_t mark = 1; mark <= kCommits; ++mark) {
      bool own = std::ranges::find(kDepths, kCommits - mark) != std::end(kDepths);
      std::string path = own ? "own/" + std::to_string(mark) + ".txt"
                             : "f/" + std::to_string(mark % 1000) + ".txt";
      std::string content = "commit " + std::to_string(mark) + "\n";
      const unsigned long long number = mark;
      const unsigned long long time = 1'600'000'000ULL + number * 60;
      std::fprintf(pipe,
                   "commit refs/heads/main\nmark :%llu\ncommitter Bench <bench@example.invalid> "
                   "%llu +0000\ndata %zu\n%s",
                   number, time, content.size(), content.c_str());
      if (mark > 1) std::fprintf(pipe, "from :%llu\n", number - 1);
      std::fprintf(pipe, "M 100644 inline %s\ndata %zu\n%s\n", path.c_str(), content.size(),
                   content.c_str());
    }
    std::fputs("done\n", pipe);
    if (::pclose(pipe) != 0) std::abort();
    shell("git -C " + quoted(at.string()) + " reset -q --hard main && git -C " +
          quoted(at.string()) + " commit-graph write --reachable");
    set_identity(at);
    if (kept) {
      std::ofstream(at.string() + ".tip") << git_text(at, "rev-parse main") << "\n";
    }
    return at;
  }();
  return repo;
}

// The same history with a branch of one commit off each of main~1 .. main~kBranches.
const fs::path& branched_history() {
  static const fs::path repo = [] {
    fs::path at = workspace_root() / "branched";
    shell("git clone -q --no-local " + quoted(history().string()) + " " + quoted(at.string()));
    std::istringstream ids(
        git_text(at, "rev-list --first-parent -n " + std::to_string(kBranches + 1) + " main"));
    std::ostringstream stream;
    std::string id;
    std::getline(ids, id);  // main itself
    for (int i = 0; std::getline(ids, id); ++i) {
      std::string name = "topic-" + std::to_string(i);
      stream << "commit refs/heads/" << name << "\ncommitter Bench <bench@example.invalid> "
             << 1'800'000'000 + i << " +0000\ndata " << name.size() << "\n"
             << name << "\nfrom " << id << "\nM 100644 inline topic.txt\ndata " << name.size()
             << "\n"
             << name << "\n\n";
    }
    stream << "done\n";
    fs::path file = at.parent_path() / "branches.fast-import";
    std::ofstream(file, std::ios::binary) << stream.str();
    shell(kKeptHeapPrefix + std::string("git -C ") + quoted(at.string()) +
          " fast-import --quiet --done < " + quoted(file.string()));
    shell("git -C " + quoted(at.string()) + " commit-graph write --reachable");
    set_identity(at);
    return at;
  }();
  return repo;
}

// Undoes a replay: main and the working tree back at the start.
void restore(const fs::path& repo, const std::string& tip) {
  shell("git -C " + quoted(repo.string()) + " reset -q --hard " + tip);
}

void BM_DropCommit(benchmark::State& state) {
  const fs::path& repo = history();
  const std::string tip = git_text(repo, "rev-parse main");
  const std::string commit = "main~" + std::to_string(state.range(0));
  std::uint64_t runs = 0;
  for (auto _ : state) {
    std::uint64_t before = vellumark::git_runs_started();
    auto plan = vellumark::plan_drop_commit_work(repo, commit);
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    auto dropped = vellumark::execute_drop_commit_work(repo, commit, plan->head, plan->base);
    runs = vellumark::git_runs_started() - before;
    if (!dropped || dropped->repository.repository_state != vellumark::RepositoryState::Clean) {
      state.SkipWithError(dropped ? dropped->output.c_str() : dropped.error().text().c_str());
      break;
    }
    if (dropped->commit == tip) {
      state.SkipWithError("the drop left main where it was");
      break;
    }
    state.PauseTiming();
    restore(repo, tip);
    state.ResumeTiming();
  }
  state.counters["git_runs"] = static_cast<double>(runs);
}

// "git rebase -i" of main~depth and the commits above it, with a shell sequence editor.
void time_git_rebase(benchmark::State& state, const std::string& editor) {
  const fs::path& repo = history();
  const std::string tip = git_text(repo, "rev-parse main");
  const std::string base = "main~" + std::to_string(state.range(0) + 1);
  const std::string script = "GIT_SEQUENCE_EDITOR=\"" + editor + "\" git -C " +
                             quoted(repo.string()) + " rebase -q -i " + base + " >/dev/null";
  for (auto _ : state) {
    shell(script);
    state.PauseTiming();
    restore(repo, tip);
    state.ResumeTiming();
  }
}

// What a person at a shell would do: the first todo line, the commit itself, becomes "drop".
void BM_GitRebaseDrop(benchmark::State& state) {
  time_git_rebase(state, "sed -i '1s/^pick/drop/'");
}

// main~depth moved to the top, above HEAD.
void BM_ReorderCommit(benchmark::State& state) {
  const fs::path& repo = history();
  const std::string tip = git_text(repo, "rev-parse main");
  const std::string commit = "main~" + std::to_string(state.range(0));
  // Placed before HEAD in the graph's order, newest first: the new tip.
  constexpr auto kAbove = vellumark::contract::CommitReorderPlacement::Before;
  std::uint64_t runs = 0;
  for (auto _ : state) {
    std::uint64_t before = vellumark::git_runs_started();
    auto plan = vellumark::plan_commit_reorder_work(repo, commit, "main", kAbove);
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    auto moved = vellumark::execute_commit_reorder_work(repo, commit, "main", kAbove, plan->head,
                                                        plan->base);
    runs = vellumark::git_runs_started() - before;
    if (!moved || moved->repository.repository_state != vellumark::RepositoryState::Clean) {
      state.SkipWithError(moved ? moved->output.c_str() : moved.error().text().c_str());
      break;
    }
    state.PauseTiming();
    // git's own reorder below moves the commit to the top; so must this one.
    const std::string moved_subject =
        git_text(repo, "log -1 --format=%s " + tip + "~" + std::to_string(state.range(0)));
    if (git_text(repo, "log -1 --format=%s main") != moved_subject) {
      state.SkipWithError("the reorder did not move the commit to the top");
      break;
    }
    restore(repo, tip);
    state.ResumeTiming();
  }
  state.counters["git_runs"] = static_cast<double>(runs);
}

// The same with git: the first todo line is held and written again before the blank line that
// ends the pick lines.
void BM_GitRebaseReorder(benchmark::State& state) {
  time_git_rebase(state, "sed -i -e '1{h;d}' -e '/^$/{x;p;x;:a;n;ba}'");
}

// "name merge-base count" per branch that has commits above its branch point.
std::string shell_loop(const fs::path& repo) {
  return "cd " + quoted(repo.string()) +
         " && git for-each-ref --format='%(refname:short) %(objectname)' refs/heads | "
         "while read name tip; do [ \"$name\" = main ] && continue; "
         "base=$(git merge-base HEAD \"$tip\") || continue; "
         "count=$(git rev-list --count \"$base..HEAD\"); "
         "[ \"$count\" != 0 ] && echo \"$name $base $count\"; done";
}

void check_same_answers(const fs::path& repo) {
  FILE* pipe = ::popen(shell_loop(repo).c_str(), "r");
  if (pipe == nullptr) std::abort();
  std::set<std::string> expected;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    expected.insert(text);
  }
  ::pclose(pipe);
  auto plan = vellumark::plan_interactive_rebase_todo_checked(repo, std::nullopt);
  if (!plan) std::abort();
  std::set<std::string> offered;
  for (const auto& candidate : plan->base_candidates) {
    offered.insert(candidate.name + " " + candidate.commit + " " +
                   std::to_string(candidate.commit_count));
  }
  if (offered != expected) {
    std::fprintf(stderr, "the plan's candidates differ from git's answers (%zu, %zu)\n",
                 offered.size(), expected.size());
    std::abort();
  }
}

void BM_TodoPlan(benchmark::State& state) {
  const fs::path& repo = branched_history();
  static const bool checked = (check_same_answers(repo), true);
  benchmark::DoNotOptimize(checked);
  std::uint64_t runs = 0;
  std::size_t candidates = 0;
  for (auto _ : state) {
    std::uint64_t before = vellumark::git_runs_started();
    auto plan = vellumark::plan_interactive_rebase_todo_checked(repo, std::nullopt);
    runs = vellumark::git_runs_started() - before;
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    candidates = plan->base_candidates.size();
  }
  state.counters["git_runs"] = static_cast<double>(runs);
  state.counters["candidates"] = static_cast<double>(candidates);
}

void BM_ShellLoopOfMergeBaseAndCount(benchmark::State& state) {
  const std::string script = shell_loop(branched_history()) + " >/dev/null";
  for (auto _ : state) shell(script);
}

void at_each_depth(benchmark::internal::Benchmark* bench) {
  for (std::uint64_t depth : kDepths) bench->Arg(static_cast<std::int64_t>(depth));
  bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_DropCommit)->Apply(at_each_depth);
BENCHMARK(BM_GitRebaseDrop)->Apply(at_each_depth);
BENCHMARK(BM_ReorderCommit)->Apply(at_each_depth);
BENCHMARK(BM_GitRebaseReorder)->Apply(at_each_depth);
BENCHMARK(BM_TodoPlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ShellLoopOfMergeBaseAndCount)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The scripted rebases name this program as git's editors.
  if (auto helper = vellumark::run_helper_mode({argv + (argc > 0 ? 1 : 0), argv + argc})) {
    std::fputs(helper->stderr_text.c_str(), stderr);
    return helper->status;
  }
  benchmark::Initialize(&argc, argv);
  const char* editor = std::getenv("VELLUMARK_BENCH_EDITOR");
  if (editor == nullptr || std::string_view(editor) != "self") {
    vellumark::set_rebase_editor_program(vellumark::bench::built_application());
  }
  std::printf("git's editor: %s\n",
              vellumark::rebase_editor_program().value_or("(the path is unknown)").c_str());
  auto timed = [](const std::string& name) { return name + "/iterations:3/real_time"; };
  vellumark::bench::RatioReporter reporter({
      {timed("BM_DropCommit/1"), timed("BM_GitRebaseDrop/1")},
      {timed("BM_DropCommit/1000"), timed("BM_GitRebaseDrop/1000")},
      {timed("BM_DropCommit/10000"), timed("BM_GitRebaseDrop/10000")},
      {timed("BM_ReorderCommit/1"), timed("BM_GitRebaseReorder/1")},
      {timed("BM_ReorderCommit/1000"), timed("BM_GitRebaseReorder/1000")},
      {timed("BM_ReorderCommit/10000"), timed("BM_GitRebaseReorder/10000")},
      {timed("BM_TodoPlan"), "BM_ShellLoopOfMergeBaseAndCount/iterations:1/real_time"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
