// The automatic fetch of all remotes with 10,000 local branches tracking a file:// remote of
// which 100 advanced, beside "git fetch --all" of the same state; and the remote tag listing of
// a remote with 200 tags beside "git ls-remote --tags". Before every timed run the local
// branches, their remote-tracking refs and reflogs are put back as they were before the fetch.
// Run: build/bench/remote_sync_bench
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "bench_support.h"
#include "remote_actions/fetch_all_remotes.h"
#include "remote_actions/remote_tag_listing.h"
#include "repository/snapshot_cache.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBranches = 10'000;
constexpr int kAdvanced = 100;

void shell(const std::string& script) {
  if (std::system(script.c_str()) != 0) std::abort();
}
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct SyncRepositories {
  fs::path remote;
  fs::path local;
  fs::path reset_input;  // update-ref transaction back to the state before the fetch
};

// A bare remote whose branches b0..b9999 all stand on one commit, a clone tracking every one
// of them, then 100 of the remote's branches moved one commit on.
const SyncRepositories& repositories() {
  static vellumark::bench::BenchWorkspace workspace;
  static SyncRepositories made = [] {
    fs::path root = std::getenv("HOME");
    SyncRepositories repos{root / "remote.git", root / "local", root / "reset.txt"};
    shell("git init -q --bare -b main " + quoted(repos.remote));
    shell("git -C " + quoted(repos.remote) +
          " -c user.name=B -c user.email=b@example.invalid commit-tree -m one "
          "4b825dc642cb6eb9a060e54bf8d69288fbee4904 > " +
          quoted(root / "one.txt"));
    std::string one;
    std::ifstream(root / "one.txt") >> one;
    {
      std::ofstream out(root / "create.txt");
      out << "create refs/heads/main " << one << "\n";
      for (int i = 0; i < kBranches; ++i) out << "create refs/heads/b" << i << " " << one << "\n";
    }
    shell("git -C " + quoted(repos.remote) + " update-ref --stdin < " +
          quoted(root / "create.txt"));
    shell("git clone -q " + quoted(fs::path("file://" + repos.remote.string())) + " " +
          quoted(repos.local));
    {
      std::ofstream out(repos.local / ".git" / "config", std::ios::app);
      for (int i = 0; i < kBranches; ++i) {
        out << "[branch \"b" << i << "\"]\n\tremote = origin\n\tmerge = refs/heads/b" << i << "\n";
      }
      std::ofstream reset(repos.reset_input);
      for (int i = 0; i < kBranches; ++i) {
        reset << "update refs/heads/b" << i << " " << one << "\n";
        reset << "update refs/remotes/origin/b" << i << " " << one << "\n";
      }
    }
    shell("git -C " + quoted(repos.local) + " update-ref --stdin < " + quoted(repos.reset_input));
    shell("git -C " + quoted(repos.local) + " pack-refs --all");
    shell("git -C " + quoted(repos.remote) +
          " -c user.name=B -c user.email=b@example.invalid commit-tree -p " + one +
          " -m two 4b825dc642cb6eb9a060e54bf8d69288fbee4904 > " + quoted(root / "two.txt"));
    std::string two;
    std::ifstream(root / "two.txt") >> two;
    {
      std::ofstream out(root / "advance.txt");
      for (int i = 0; i < kBranches; i += kBranches / kAdvanced) {
        out << "update refs/heads/b" << i << " " << two << "\n";
      }
    }
    shell("git -C " + quoted(repos.remote) + " update-ref --stdin < " +
          quoted(root / "advance.txt"));
    return repos;
  }();
  return made;
}

// Back to the state before the fetch, without reflogs, so the user-moved-back guard sees
// nothing.
void reset_local(const SyncRepositories& repos) {
  shell("git -C " + quoted(repos.local) + " -c core.logAllRefUpdates=false update-ref --stdin < " +
        quoted(repos.reset_input) + " && rm -rf " + quoted(repos.local / ".git" / "logs" / "refs"));
}

void BM_AutomaticFetchAllRemotes(benchmark::State& state) {
  const SyncRepositories& repos = repositories();
  std::size_t moved = 0;
  // One program's caches across the runs, as the window keeps them between fetches.
  auto caches = std::make_shared<vellumark::RepositoryCaches>();
  for (auto _ : state) {
    state.PauseTiming();
    reset_local(repos);
    state.ResumeTiming();
    auto fetched = vellumark::fetch_all_remotes_work(vellumark::CallContext(repos.local, caches),
                                                     {true, true, {}});
    if (!fetched) {
      state.SkipWithError(fetched.error().text().c_str());
      break;
    }
    moved = static_cast<std::size_t>(
        std::count(fetched->output.begin(), fetched->output.end(), ',') + 1);
  }
  state.counters["branches_moved"] = static_cast<double>(moved);
}

void BM_GitFetchAllFloor(benchmark::State& state) {
  const SyncRepositories& repos = repositories();
  std::string git =
      vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
  for (auto _ : state) {
    state.PauseTiming();
    reset_local(repos);
    state.ResumeTiming();
    vellumark::platform::ChildCommand command(git);
    command.arg("-C").arg(repos.local.string()).arg("fetch").arg("-q").arg("--all");
    if (!vellumark::platform::run_child(command)) std::abort();
  }
}

// A remote with 200 annotated tags, every one fetched, so each gets its time and author.
fs::path tagged_repository() {
  static fs::path local = [] {
    const SyncRepositories& repos = repositories();
    fs::path root = std::getenv("HOME");
    fs::path tagged = root / "tagged";
    shell("git clone -q --no-checkout " + quoted(repos.remote) + " " + quoted(tagged) + " && cd " +
          quoted(tagged) +
          " && for i in $(seq 1 200); do git -c user.name=T -c user.email=t@example.invalid "
          "tag -a v$i -m v$i main; done && git push -q origin --tags");
    return tagged;
  }();
  return local;
}

void BM_RemoteTagListing(benchmark::State& state) {
  fs::path repo = tagged_repository();
  // An open repository: the window's reads keep its snapshot once its files have settled.
  vellumark::RepositoryCache cache;
  while (!vellumark::kept_repository_snapshot(repo, cache)) {
    if (!vellumark::inspect_repository_cached(repo, cache)) std::abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::size_t tags = 0;
  for (auto _ : state) {
    auto listing = vellumark::list_remote_references(repo, {}, &cache);
    if (!listing) {
      state.SkipWithError("no listing");
      break;
    }
    tags = listing->size();
  }
  state.counters["tags"] = static_cast<double>(tags);
}

void BM_GitLsRemoteTagsFloor(benchmark::State& state) {
  fs::path repo = tagged_repository();
  std::string git =
      vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
  for (auto _ : state) {
    vellumark::platform::ChildCommand command(git);
    command.arg("-C").arg(repo.string()).arg("ls-remote").arg("--tags").arg("origin");
    if (!vellumark::platform::run_child(command)) std::abort();
  }
}

BENCHMARK(BM_AutomaticFetchAllRemotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitFetchAllFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteTagListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitLsRemoteTagsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vellumark::bench::RatioReporter reporter({{"BM_AutomaticFetchAllRemotes", "BM_GitFetchAllFloor"},
                                            {"BM_RemoteTagListing", "BM_GitLsRemoteTagsFloor"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
