// The file patch of one 500,000-line file, against the floor of "git diff" of the same two
// commits with its whole output read. Two changes: one line in a thousand edited (the patch is
// parsed, its removed lines blamed and both sides read), and every line edited (the diff is far
// past the cap, so git is stopped there). Then the working-tree patch of the same file on both
// sides, one line in a thousand staged and another line in a thousand edited in their place,
// against "git diff" and "git diff --cached". Peak resident memory of this process and of its
// children is reported with each run.
// Run: build-*/bench/file_patch_bench
#include <sys/resource.h>

#include "bench_support.h"
#include "history/inspection/patch_work.h"
#include "working_tree/patch/working_tree_file_patch.h"

namespace {

using vellumark::bench::BenchWorkspace;

constexpr int kLines = 500'000;

struct PatchRepository {
  BenchWorkspace workspace;
  std::filesystem::path repo = build();

  static void write_file(const std::filesystem::path& repo, int edit_every, int offset = 0) {
    std::ofstream out(repo / "big.txt", std::ios::binary);
    for (int i = 1; i <= kLines; ++i) {
      out << (edit_every > 0 && (i + offset) % edit_every == 0 ? "edited " : "line ") << i << "\n";
    }
  }

  void commit_file(const std::filesystem::path& repo, int edit_every, const std::string& tag) {
    write_file(repo, edit_every);
    workspace.run_git(repo, {"add", "big.txt"});
    workspace.run_git(repo, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid",
                             "commit", "-q", "-m", tag});
    workspace.run_git(repo, {"tag", tag});
  }

  std::filesystem::path build() {
    std::filesystem::path repo = workspace.generate("patch", 1, 0);
    commit_file(repo, 0, "plain");
    commit_file(repo, 1000, "sparse");
    workspace.run_git(repo, {"reset", "-q", "--hard", "plain"});
    commit_file(repo, 1, "rewritten");
    return repo;
  }

  // HEAD has the plain file, the index one line in a thousand edited, the working tree another
  // line in a thousand edited in their place.
  std::filesystem::path worktree = build_worktree();
  std::filesystem::path build_worktree() {
    std::filesystem::path tree = workspace.generate("worktree-patch", 1, 0);
    commit_file(tree, 0, "plain");
    write_file(tree, 1000);
    workspace.run_git(tree, {"add", "big.txt"});
    write_file(tree, 1000, 500);
    return tree;
  }
};

PatchRepository& repository() {
  static PatchRepository instance;
  return instance;
}

void report_memory(benchmark::State& state) {
  rusage self{};
  rusage children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  state.counters["self_peak_kib"] = static_cast<double>(self.ru_maxrss);
  state.counters["child_peak_kib"] = static_cast<double>(children.ru_maxrss);
}

void floor_of(benchmark::State& state, const std::string& tag) {
  for (auto _ : state) {
    repository().workspace.run_git(repository().repo,
                                   {"diff", "--no-color", "plain", tag, "--", "big.txt"});
  }
  report_memory(state);
}

void patch_of(benchmark::State& state, const std::string& tag) {
  vellumark::CommitFilePatchRequest request;
  request.commit = tag;
  request.file_path = "big.txt";
  // The repository's snapshot kept between calls, as the application keeps it.
  auto caches = std::make_shared<vellumark::RepositoryCaches>();
  for (auto _ : state) {
    auto patch = vellumark::query_commit_file_patch_work(
        vellumark::CallContext(repository().repo, caches), request);
    if (!patch) state.SkipWithError(patch.error().text().c_str());
    benchmark::DoNotOptimize(patch);
  }
  report_memory(state);
}

void worktree_floor_of(benchmark::State& state, bool staged) {
  std::vector<std::string> arguments = {"diff", "--no-color"};
  if (staged) arguments.emplace_back("--cached");
  arguments.insert(arguments.end(), {"--", "big.txt"});
  for (auto _ : state) repository().workspace.run_git(repository().worktree, arguments);
  report_memory(state);
}

void worktree_patch_of(benchmark::State& state, bool staged) {
  vellumark::WorkingTreeFilePatchRequest request;
  request.path = repository().worktree.string();
  request.file_path = "big.txt";
  request.staged = staged;
  for (auto _ : state) {
    auto patch = vellumark::build_working_tree_file_patch(request);
    if (!patch) state.SkipWithError(patch.error().text().c_str());
    benchmark::DoNotOptimize(patch);
  }
  report_memory(state);
}

void BM_FloorSparse(benchmark::State& state) { floor_of(state, "sparse"); }
void BM_PatchSparse(benchmark::State& state) { patch_of(state, "sparse"); }
void BM_FloorRewritten(benchmark::State& state) { floor_of(state, "rewritten"); }
void BM_PatchRewritten(benchmark::State& state) { patch_of(state, "rewritten"); }
void BM_WorktreeUnstaged(benchmark::State& state) { worktree_patch_of(state, false); }
void BM_WorktreeStaged(benchmark::State& state) { worktree_patch_of(state, true); }
void BM_FloorWorktreeUnstaged(benchmark::State& state) { worktree_floor_of(state, false); }
void BM_FloorWorktreeStaged(benchmark::State& state) { worktree_floor_of(state, true); }

// The patches run first: peak resident memory only ever grows, so what this process shows after
// them is theirs alone, before the floors read git's whole output.
BENCHMARK(BM_PatchSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchRewritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorktreeUnstaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorktreeStaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRewritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorWorktreeUnstaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorWorktreeStaged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repository();  // generate before any timing
  vellumark::bench::RatioReporter reporter({
      {"BM_PatchSparse", "BM_FloorSparse"},
      {"BM_PatchRewritten", "BM_FloorRewritten"},
      {"BM_WorktreeUnstaged", "BM_FloorWorktreeUnstaged"},
      {"BM_WorktreeStaged", "BM_FloorWorktreeStaged"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
