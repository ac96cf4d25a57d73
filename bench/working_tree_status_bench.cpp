// The cost of the working-tree status the interface polls, through each read backend, on a
// repository of 100,000 tracked files with 10,000 of them changed, against the floor of
// "git status --porcelain=v2 -z" alone. It prints each backend's ratio to the floor.
// Run: build-*/bench/working_tree_status_bench (generating the repository takes a while).
#include "bench_support.h"
#include "working_tree/working_tree_status_query.h"

namespace {

using vellumark::bench::BenchWorkspace;

struct ChangedRepository {
  BenchWorkspace workspace;
  std::filesystem::path repo = changed(workspace.generate("status", 100'000, 10));

  static std::filesystem::path changed(std::filesystem::path repo) {
    for (int i = 0; i < 100'000; i += 10) {
      std::ofstream(repo / BenchWorkspace::file_name(i), std::ios::app) << "changed\n";
    }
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
  for (auto _ : state) {
    auto status = vellumark::query_working_tree_status_work(repository().repo.string(), 1);
    if (!status) state.SkipWithError(status.error().text().c_str());
    benchmark::DoNotOptimize(status);
  }
  ::unsetenv("VELLUMARK_READ_BACKEND");
}

void BM_StatusThroughGit(benchmark::State& state) { status_through(state, "cli"); }
void BM_StatusThroughLibgit2(benchmark::State& state) { status_through(state, "libgit2"); }

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusThroughGit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusThroughLibgit2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repository();  // generate before any timing
  vellumark::bench::RatioReporter reporter({
      {"BM_StatusThroughGit", "BM_Floor"},
      {"BM_StatusThroughLibgit2", "BM_Floor"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
