// The reference listing through both roads against git's own for-each-ref with upstream
// tracking, in one run, on 1,000,000 generated commits and 5,000 local branches, each tracking
// its own remote-tracking branch: level, ahead, behind by up to 5,000 commits, and one in a
// hundred diverged (three commits of its own on an older commit). Prints each road's time as a
// multiple of the floor, the git runs each road starts and the peak memory of each road and of
// the floor.
// Printed, never asserted. Run: build-*/bench/reference_listing_bench (generating takes minutes).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench_support.h"
#include "git_command/verbs/git_output_records.h"
#include "history_repository_generator.h"
#include "references/library/reference_library_reader.h"
#include "references/reference_git_reader.h"
#include "references/reference_records.h"

namespace {

namespace fs = std::filesystem;
using vellumark::bench::BenchWorkspace;

// "--commits=N" before the benchmark's own flags reads a smaller history, for a quick look.
std::uint64_t commit_count = 1'000'000;
constexpr int kBranches = 5'000;

BenchWorkspace& workspace() {
  static BenchWorkspace instance;
  return instance;
}

std::string git_stdout(const fs::path& repo, const std::vector<std::string>& args,
                       const std::string& input = {}) {
  vellumark::platform::ChildCommand command("/usr/bin/git");
  command.arg("-C").arg(repo.string()).args(args);
  command.stdout_to(vellumark::platform::ChildOutput::Pipe);
  vellumark::platform::ChildRunOptions options;
  if (!input.empty()) {
    command.stdin_from(vellumark::platform::ChildInput::Pipe);
    options.input = input;
  }
  auto run = vellumark::platform::run_child(command, options);
  if (!run) std::abort();
  std::string out = run->stdout_bytes;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

struct ListingRepository {
  fs::path repo;
  ListingRepository() {
    vellumark::bench::HistoryRepositoryPlan plan;
    plan.commits = commit_count;
    plan.branches = 1;
    repo = fs::path(workspace().generate("listing-base", 1, 0)).parent_path() / "listing";
    if (!vellumark::bench::generate_history_repository("/usr/bin/git", repo, plan)) std::abort();
    // Newest first: position 0 is main's tip.
    std::vector<std::string> line;
    std::string listed = git_stdout(repo, {"rev-list", "--first-parent", "main"});
    for (std::string_view id : vellumark::output_lines(listed)) line.emplace_back(id);

    std::string updates;
    std::ostringstream config;
    for (int i = 0; i < kBranches; ++i) {
      const std::size_t upstream = (static_cast<std::size_t>(i) * 197) % (line.size() - 6'000);
      const std::size_t distance = static_cast<std::size_t>(i) * 7 % 5'001;
      std::string local;
      switch (i % 4) {
        case 0:  // level
          local = line[upstream];
          break;
        case 1:  // behind
          local = line[upstream + distance];
          break;
        default:  // ahead, the upstream older
          local = line[upstream];
          break;
      }
      std::string upstream_id = i % 4 >= 2 ? line[upstream + distance] : line[upstream];
      if (i % 100 == 3) {
        // Diverged: three commits of its own on a commit thousands below the upstream.
        local = line[upstream + 1'000 + distance];
        for (int own = 0; own < 3; ++own) {
          std::string tree = local;
          tree += "^{tree}";
          std::string subject = "own ";
          subject += std::to_string(own);
          local =
              git_stdout(repo, {"-c", "user.name=Bench", "-c", "user.email=bench@example.invalid",
                                "commit-tree", tree, "-p", local, "-m", subject});
        }
      }
      const std::string name = "b" + std::to_string(i);
      updates.append("create refs/heads/").append(name).append(" ").append(local).append("\n");
      updates.append("create refs/remotes/origin/").append(name).append(" ");
      updates.append(upstream_id).append("\n");
      config << "[branch \"" << name << "\"]\n\tremote = origin\n\tmerge = refs/heads/" << name
             << "\n";
    }
    git_stdout(repo, {"update-ref", "--stdin"}, updates);
    git_stdout(repo, {"remote", "add", "origin", "/nonexistent/origin.git"});
    std::ofstream(repo / ".git" / "config", std::ios::app) << config.str();
    workspace().run_git(repo, {"pack-refs", "--all"});
  }
};
ListingRepository& listing() {
  static ListingRepository instance;
  return instance;
}

vellumark::RemoteTagsMap no_remote_tags(const fs::path&) { return {}; }

void BM_LibraryRoad(benchmark::State& state) {
  for (auto _ : state) {
    auto read = vellumark::read_references_with_libgit2(listing().repo, no_remote_tags);
    if (!read) state.SkipWithError(read.error().text().c_str());
  }
}

void BM_GitRoad(benchmark::State& state) {
  for (auto _ : state) {
    auto read = vellumark::read_references_with_git(listing().repo, no_remote_tags);
    if (!read) state.SkipWithError(read.error().text().c_str());
  }
}

void BM_ForEachRefTrackFloor(benchmark::State& state) {
  for (auto _ : state) {
    workspace().run_git(listing().repo,
                        {"for-each-ref", "--format=%(refname)%00%(upstream:track)"});
  }
}

// This process's peak resident memory since the last reset. The generation before the roads
// peaks higher than either road, so each road starts from a reset (Linux's clear_refs).
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One read of each road and one run of the floor, the git runs through a git that logs the peak
// memory of each run (one line each, from /usr/bin/time), each road's answer checked against
// the other's.
void print_spawns_and_memory() {
  fs::path counter = listing().repo.parent_path() / "counting-git";
  fs::path log = listing().repo.parent_path() / "git-runs";
  {
    std::ofstream script(counter);
    script << "#!/bin/sh\nexec /usr/bin/time -a -o '" << log.string()
           << "' -f %M /usr/bin/git \"$@\"\n";
  }
  fs::permissions(counter, fs::perms::owner_all);
  // The number of git runs since the last call and the largest peak among them.
  auto runs = [&] {
    std::ifstream in(log);
    std::size_t count = 0;
    long largest = 0;
    for (std::string line; std::getline(in, line);) {
      ++count;
      largest = std::max(largest, std::atol(line.c_str()));
    }
    std::ofstream(log, std::ios::trunc).close();
    return std::pair{count, largest};
  };
  // The library road is not tried under a configured git, so it is read without one.
  reset_peak();
  auto library = vellumark::read_references_with_libgit2(listing().repo, no_remote_tags);
  std::printf("libgit2 road: peak memory %ld KiB\n", peak_kib());
  ::setenv("VELLUMARK_GIT", counter.c_str(), 1);
  runs();
  reset_peak();
  const auto started = std::chrono::steady_clock::now();
  auto git = vellumark::read_references_with_git(listing().repo, no_remote_tags);
  const auto git_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  const long git_self = peak_kib();
  auto [git_runs, git_child] = runs();
  // Timed here too: at full size one read takes minutes, so "--benchmark_filter" may leave the
  // git road out of the repeated runs.
  std::printf(
      "git road: %lld ms (one read), %zu git runs, peak memory %ld KiB here, %ld KiB in its "
      "largest git\n",
      static_cast<long long>(git_ms), git_runs, git_self, git_child);
  ::unsetenv("VELLUMARK_GIT");
  vellumark::platform::ChildCommand floor(counter.string());
  floor.arg("-C").arg(listing().repo.string());
  floor.arg("for-each-ref").arg("--format=%(refname)%00%(upstream:track)");
  floor.stdout_to(vellumark::platform::ChildOutput::Pipe);
  if (!vellumark::platform::run_child(floor, {})) std::abort();
  std::printf("floor: peak memory %ld KiB in its git\n", runs().second);
  if (!library || !git || vellumark::records::encode(*library) != vellumark::records::encode(*git))
    std::printf("THE ROADS DIFFER\n");
}

}  // namespace

BENCHMARK(BM_LibraryRoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GitRoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ForEachRefTrackFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]).starts_with("--commits=")) {
    commit_count = std::stoull(std::string(argv[1] + std::string_view("--commits=").size()));
    --argc;
    ++argv;
  }
  benchmark::Initialize(&argc, argv);
  listing();
  print_spawns_and_memory();
  vellumark::bench::RatioReporter reporter(
      {{"BM_LibraryRoad/iterations:3", "BM_ForEachRefTrackFloor/iterations:3"},
       {"BM_GitRoad/iterations:3", "BM_ForEachRefTrackFloor/iterations:3"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
