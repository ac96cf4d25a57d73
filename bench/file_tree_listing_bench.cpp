// The backend's share of the repository file browser on a checkout of 100,000 tracked files
// (100 of them changed, 100 new files and 1,000 ignored ones): the listing the browser asks for,
// and its reply written as the window receives it, against the floor of
// "git ls-files -z --cached --others --exclude-standard" alone. The whole road, press to painted
// tree, is timed in the real window by bench/window/file_browser_bench.cpp.
// Run: build/bench/file_tree_listing_bench (generating the repository takes a while).
#include "bench_support.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_ls_files.h"
#include "repository/inspect_repository.h"
#include "working_tree/cli_status.h"
#include "working_tree/repository_file_tree.h"
#include "working_tree/working_tree_records.h"

namespace {

using vellumark::bench::BenchWorkspace;

struct ListedRepository {
  BenchWorkspace workspace;
  std::filesystem::path repo = changed(workspace.generate("file-tree", 100'000, 0));

  static std::filesystem::path changed(std::filesystem::path repo) {
    std::ofstream(repo / ".gitignore") << "build/\n";
    for (int i = 0; i < 100; ++i) {
      std::ofstream(repo / BenchWorkspace::file_name(i * 997), std::ios::app) << "changed\n";
      std::ofstream(repo / ("dir" + std::to_string(i) + "/new.txt")) << "new\n";
    }
    for (int i = 0; i < 1000; ++i) {
      std::filesystem::create_directories(repo / "build" / std::to_string(i % 10));
      std::ofstream(repo / "build" / std::to_string(i % 10) / ("out" + std::to_string(i) + ".o"))
          << "o";
    }
    return repo;
  }
};

ListedRepository& repository() {
  static ListedRepository instance;
  return instance;
}

void BM_Floor(benchmark::State& state) {
  for (auto _ : state) {
    repository().workspace.run_git(
        repository().repo, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"});
  }
}

void BM_Listing(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) {
    auto tree = vellumark::query_repository_file_tree_work(repository().repo.string(), 1);
    if (!tree) {
      state.SkipWithError(tree.error().text().c_str());
      break;
    }
    entries = tree->entries.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_ListingAndReply(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto tree = vellumark::query_repository_file_tree_work(repository().repo.string(), 1);
    if (!tree) {
      state.SkipWithError(tree.error().text().c_str());
      break;
    }
    auto reply = vellumark::records::encode(*tree);
    if (!reply) {
      state.SkipWithError(reply.error().c_str());
      break;
    }
    bytes = reply->size();
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
  vellumark::bench::report_peak_memory(state);
}

// The reads inside the listing, each on its own: the three git reads start beside the
// inspection and run side by side, so the listing costs about the slowest of them.
void BM_StageInspection(benchmark::State& state) {
  for (auto _ : state) {
    auto snapshot = vellumark::inspect_repository_retrying(repository().repo.string());
    if (!snapshot) state.SkipWithError(snapshot.error().text().c_str());
  }
}

void git_read(benchmark::State& state, const vellumark::GitRun& run) {
  for (auto _ : state) {
    auto output = vellumark::run_git_checked(run);
    if (!output) state.SkipWithError(output.error().text().c_str());
  }
}

void BM_StageIndexFiles(benchmark::State& state) {
  git_read(state, vellumark::ls_files_run(repository().repo));
}
void BM_StageIgnoredFiles(benchmark::State& state) {
  git_read(state, vellumark::ignored_files_run(repository().repo, false));
}
void BM_StageStatus(benchmark::State& state) {
  for (auto _ : state) {
    auto entries = vellumark::read_cli_status_records(repository().repo);
    if (!entries) state.SkipWithError(entries.error().text().c_str());
  }
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ListingAndReply)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageInspection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageIndexFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageIgnoredFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StageStatus)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repository();  // generate before any timing
  auto run = [](const char* name) { return std::string(name) + "/min_time:2.000/real_time"; };
  vellumark::bench::RatioReporter reporter({
      {run("BM_Listing"), run("BM_Floor")},
      {run("BM_ListingAndReply"), run("BM_Floor")},
      {run("BM_StageInspection"), run("BM_Floor")},
      {run("BM_StageIndexFiles"), run("BM_Floor")},
      {run("BM_StageIgnoredFiles"), run("BM_Floor")},
      {run("BM_StageStatus"), run("BM_Floor")},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
