// The plan of a stack push on a first-parent chain of 50,000 commits with 1,000 local branches,
// each with a remote-tracking ref: five unpublished branches at the top, the published root at
// the bottom, the rest on side commits off the chain. Beside it, the two git runs the plan
// cannot do without, in the same run: "git rev-list --first-parent --max-count=50001" of the
// top and "git for-each-ref" of the branches and the remote-tracking refs.
// Run: build/bench/stack_push_bench
#include <fstream>

#include "bench_support.h"
#include "kept_heap.h"
#include "remote_actions/stack_push.h"

namespace {

namespace fs = std::filesystem;
constexpr int kChain = 50'000;
constexpr int kStack = 5;
constexpr int kSideBranches = 1'000 - kStack - 1;

void shell(const std::string& script) {
  if (std::system(script.c_str()) != 0) std::abort();
}
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Marks 1 to 50,000 are the chain, main at the top; 50,001 the commit the unpublished
// branches' remote-tracking refs hold; then one side commit per other branch.
const fs::path& repository() {
  static vellumark::bench::BenchWorkspace workspace;
  static fs::path made = [] {
    fs::path root = std::getenv("HOME");
    fs::path repo = root / "stack";
    fs::path stream = root / "stack.fast-import";
    {
      std::ofstream out(stream, std::ios::binary);
      const char* committer = "committer Bench <bench@example.invalid> 1700000000 +0000\n";
      for (int i = 1; i <= kChain; ++i) {
        out << "commit refs/heads/main\nmark :" << i << "\n" << committer << "data 0\n\n";
      }
      out << "commit refs/remotes/origin/main\nmark :" << kChain + 1 << "\n"
          << committer << "data 10\nelsewhere\n\n";
      for (int i = 1; i < kStack; ++i) {
        out << "reset refs/heads/s" << i << "\nfrom :" << kChain - i << "\n\n";
        out << "reset refs/remotes/origin/s" << i << "\nfrom :" << kChain + 1 << "\n\n";
      }
      out << "reset refs/heads/base\nfrom :1\n\n";
      out << "reset refs/remotes/origin/base\nfrom :1\n\n";
      for (int i = 0; i < kSideBranches; ++i) {
        std::string name = "side" + std::to_string(i);
        std::string message = "side " + std::to_string(i) + "\n";
        out << "commit refs/heads/" << name << "\nmark :" << kChain + 2 + i << "\n"
            << committer << "data " << message.size() << "\n"
            << message << "from :" << 1 + (i * 47) % kChain << "\n\n";
        out << "reset refs/remotes/origin/" << name << "\nfrom :" << kChain + 2 + i << "\n\n";
      }
    }
    std::string at = quoted(repo);
    shell("git init -q -b main " + at + " && " + kKeptHeapPrefix + "git -C " + at +
          " fast-import --quiet < " + quoted(stream) + " && git -C " + at + " remote add origin " +
          quoted(root / "origin.git") + " && git -C " + at + " pack-refs --all && git -C " + at +
          " commit-graph write --reachable && git -C " + at + " reset -q --hard main");
    return repo;
  }();
  return made;
}

void BM_PlanStackPush(benchmark::State& state) {
  const fs::path& repo = repository();
  std::size_t branches = 0;
  for (auto _ : state) {
    auto plan = vellumark::compute_stack_push_plan(repo, "main", "origin");
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    branches = plan->branches.size();
  }
  state.counters["stack"] = static_cast<double>(branches);
}

void BM_RevListAndForEachRefFloor(benchmark::State& state) {
  const fs::path& repo = repository();
  std::string git =
      vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
  for (auto _ : state) {
    const std::vector<std::string> walk_args = {"rev-list", "--first-parent", "--max-count=50001",
                                                "main", "--"};
    const std::vector<std::string> refs_args = {"for-each-ref",
                                                "--format=%(refname)%09%(objectname)",
                                                "refs/heads/", "refs/remotes/origin/"};
    vellumark::platform::ChildCommand walk(git);
    walk.arg("-C").arg(repo.string()).args(walk_args);
    vellumark::platform::ChildCommand refs(git);
    refs.arg("-C").arg(repo.string()).args(refs_args);
    if (!vellumark::platform::run_child(walk) || !vellumark::platform::run_child(refs)) {
      std::abort();
    }
  }
}

BENCHMARK(BM_PlanStackPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevListAndForEachRefFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vellumark::bench::RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
      {"BM_PlanStackPush", "BM_RevListAndForEachRefFloor"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
