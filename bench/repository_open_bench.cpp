// The cost of reading a repository snapshot, as open_repository does, through each read
// backend, on a small repository and on a large one (100,000 files, 4,000 refs), against the
// floor of two plain git runs that read the same facts ("git rev-parse --show-toplevel
// --git-dir HEAD" and "git for-each-ref --count=1"). It prints each backend's ratio to the floor.
// Run: build-*/bench/repository_open_bench (the large repository takes a while to generate).
#include "bench_support.h"
#include "repository/inspect_repository.h"

namespace {

using vellumark::bench::BenchWorkspace;

struct Repositories {
  BenchWorkspace workspace;
  std::filesystem::path small = workspace.generate("small", 20, 3);
  std::filesystem::path large = workspace.generate("large", 100'000, 4'000);
};

Repositories& repositories() {
  static Repositories instance;
  return instance;
}

const std::filesystem::path& repository(std::int64_t which) {
  return which == 0 ? repositories().small : repositories().large;
}

void BM_Floor(benchmark::State& state) {
  const auto& repo = repository(state.range(0));
  for (auto _ : state) {
    repositories().workspace.run_git(repo, {"rev-parse", "--show-toplevel", "--git-dir", "HEAD"});
    repositories().workspace.run_git(repo, {"for-each-ref", "--count=1"});
  }
}

void inspect_through(benchmark::State& state, const char* backend) {
  const auto& repo = repository(state.range(0));
  ::setenv("VELLUMARK_READ_BACKEND", backend, 1);
  for (auto _ : state) {
    auto snapshot = vellumark::inspect_repository(repo);
    if (!snapshot) state.SkipWithError(snapshot.error().text().c_str());
    benchmark::DoNotOptimize(snapshot);
  }
  ::unsetenv("VELLUMARK_READ_BACKEND");
}

void BM_OpenThroughGit(benchmark::State& state) { inspect_through(state, "cli"); }
void BM_OpenThroughLibgit2(benchmark::State& state) { inspect_through(state, "libgit2"); }

// Arguments: 0 = small repository, 1 = large repository.
BENCHMARK(BM_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenThroughGit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenThroughLibgit2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repositories();  // generate before any timing
  vellumark::bench::RatioReporter reporter({
      {"BM_OpenThroughGit/0", "BM_Floor/0"},
      {"BM_OpenThroughLibgit2/0", "BM_Floor/0"},
      {"BM_OpenThroughGit/1", "BM_Floor/1"},
      {"BM_OpenThroughLibgit2/1", "BM_Floor/1"},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
