// Commit details of a commit that changes 100,000 files: through git alone and through libgit2
// for the changed files, against "git show --raw --numstat" of the same commit as the floor.
// Each run also reports the peak resident memory of this process and of its git children
// (getrusage high-water marks, in MiB; they only grow, so the runs go from the floor up).
// Run: build-*/bench/commit_details_bench
#include <fstream>

#include "bench_support.h"
#include "history/inspection/commit_details.h"
#include "kept_heap.h"

namespace {

constexpr int kFiles = 100'000;

struct Fixture {
  vellumark::bench::BenchWorkspace workspace;
  std::filesystem::path repo;

  Fixture() {
    repo = workspace.generate("details", kFiles, 0);
    std::filesystem::path stream = repo.parent_path() / "change.fast-import";
    {
      std::ofstream out(stream, std::ios::binary);
      out << "blob\nmark :1\ndata 8\nchanged\n";
      out << "commit refs/heads/main\nmark :2\n"
          << "committer Bench <bench@example.invalid> 1700000001 +0000\ndata 7\nchange\n"
          << "from refs/heads/main^0\n";
      for (int i = 0; i < kFiles; ++i) {
        out << "M 100644 :1 " << vellumark::bench::BenchWorkspace::file_name(i) << "\n";
      }
      out << "\n";
    }
    std::string script = std::string(kKeptHeapPrefix) + "git -C '" + repo.string() +
                         "' fast-import --quiet < '" + stream.string() + "'";
    if (std::system(script.c_str()) != 0) std::abort();
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_Floor(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.workspace.run_git(f.repo, {"show", "--raw", "--numstat", "--format=", "HEAD"});
  }
  vellumark::bench::report_peak_memory(state);
}

void run_details(benchmark::State& state, bool libgit2_allowed) {
  Fixture& f = fixture();
  // The repository's snapshot kept between calls, as the application keeps it.
  auto caches = std::make_shared<vellumark::RepositoryCaches>();
  for (auto _ : state) {
    auto details = vellumark::load_commit_details_at(vellumark::CallContext(f.repo, caches), "HEAD",
                                                     std::nullopt, 0, libgit2_allowed);
    if (!details || details->commit.files.size() != static_cast<std::size_t>(kFiles)) {
      std::abort();
    }
    benchmark::DoNotOptimize(details);
  }
  vellumark::bench::report_peak_memory(state);
}

void BM_DetailsThroughGit(benchmark::State& state) { run_details(state, false); }
void BM_DetailsThroughLibgit2(benchmark::State& state) { run_details(state, true); }

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DetailsThroughGit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DetailsThroughLibgit2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vellumark::bench::RatioReporter reporter(
      {{"BM_DetailsThroughGit/iterations:3/real_time", "BM_Floor/iterations:3/real_time"},
       {"BM_DetailsThroughLibgit2/iterations:3/real_time", "BM_Floor/iterations:3/real_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
