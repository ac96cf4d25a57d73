// The file patch of one 500,000-line file, against the floor of "git diff" of the same two
// commits with its whole output read. Two changes: one line in a thousand edited (the patch is
// parsed, its removed lines blamed and both sides read), and every line edited (the diff is far
// past the cap, so git is stopped there). Peak resident memory of this process and of its
// children is reported with each run.
// Run: build-*/bench/file_patch_bench
#include <sys/resource.h>

#include "bench_support.h"
#include "history/inspection/patch_work.h"

namespace {

using vellumark::bench::BenchWorkspace;

constexpr int kLines = 500'000;

struct PatchRepository {
  BenchWorkspace workspace;
  std::filesystem::path repo = build();

  void commit_file(const std::filesystem::path& repo, int edit_every, const std::string& tag) {
    {
      std::ofstream out(repo / "big.txt", std::ios::binary);
      for (int i = 1; i <= kLines; ++i) {
        out << (edit_every > 0 && i % edit_every == 0 ? "edited " : "line ") << i << "\n";
      }
    }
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
  request.path = repository().repo.string();
  request.commit = tag;
  request.file_path = "big.txt";
  for (auto _ : state) {
    auto patch = vellumark::query_commit_file_patch_work(request);
    if (!patch) state.SkipWithError(patch.error().text().c_str());
    benchmark::DoNotOptimize(patch);
  }
  report_memory(state);
}

void BM_FloorSparse(benchmark::State& state) { floor_of(state, "sparse"); }
void BM_PatchSparse(benchmark::State& state) { patch_of(state, "sparse"); }
void BM_FloorRewritten(benchmark::State& state) { floor_of(state, "rewritten"); }
void BM_PatchRewritten(benchmark::State& state) { patch_of(state, "rewritten"); }

// The patches run first: peak resident memory only ever grows, so what this process shows after
// them is theirs alone, before the floors read git's whole output.
BENCHMARK(BM_PatchSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchRewritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSparse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRewritten)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repository();  // generate before any timing
  vellumark::bench::RatioReporter reporter({
      {"BM_PatchSparse", "BM_FloorSparse"},
      {"BM_PatchRewritten", "BM_FloorRewritten"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
