// The cost of the git runner around one short git command: "git rev-parse HEAD" started bare
// (posix_spawn, read, wait) against the same command through the plain runner and through the
// tracked runner (version gate, environment, log entry written twice, registry, poll loop).
// Run: build-*/bench/git_runner_bench; it prints the tracked/bare ratio at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "git_command/git_runner.h"
#include "git_command/operation_log.h"
#include "git_command/tool_search_path.h"
#include "git_command/tracked_git_operation.h"

// Three benchmarks time one git query against a shared throwaway repository, which the first of
// them to run builds before its loop starts. Each then repeats the query for at least two seconds
// of wall time, aborting the process on the failures it checks for. The reporter collects the time
// per iteration as results arrive and, once the runs are over, divides each by the bare one. That
// lookup goes by the full benchmark name, so the registrations and the reporter must agree on it.
extern char** environ;

namespace {

struct Fixture {
  std::filesystem::path root;
  std::filesystem::path repo;
  std::string git;

  Fixture() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/vellumark-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    repo = root / "repo";
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    std::string at = "'" + repo.string() + "'";
    // The empty commit gives HEAD something to resolve to; without it rev-parse would fail and the
    // runner benchmarks would abort.
    std::string setup =
        "git init -q " + at + " && git -C " + at +
        " -c user.name=b -c user.email=b@example.invalid commit -q --allow-empty -m b";
    if (std::system(setup.c_str()) != 0) std::abort();
    git = vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
    if (!vellumark::load_git_operation_log(root / "data" / "git-operation-log.json")) std::abort();
  }
  ~Fixture() {
    // The log file lies under root, so pending entries are flushed before the folder is removed.
    vellumark::flush_git_operation_log();
    std::filesystem::remove_all(root);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_BareRevParse(benchmark::State& state) {
  Fixture& f = fixture();
  std::string repo = f.repo.string();
  for (auto _ : state) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so git keeps descriptor 1 while both original pipe
    // ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    char* argv[] = {f.git.data(),
                    const_cast<char*>("-C"),
                    repo.data(),
                    const_cast<char*>("rev-parse"),
                    const_cast<char*>("HEAD"),
                    nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, f.git.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    // End of file comes once no write end is open, which is why the parent closed its own first.
    // Reading before waitpid keeps git from blocking on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    int status;
    ::waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(out);
  }
}

void BM_PlainRunnerRevParse(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto result =
        vellumark::run_git_checked(vellumark::repository_run(f.repo, {"rev-parse", "HEAD"}));
    if (!result) std::abort();
    benchmark::DoNotOptimize(result);
  }
}

void BM_TrackedRunnerRevParse(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto result = vellumark::run_tracked_git_operation(f.repo, {"rev-parse", "HEAD"}, false);
    if (!result) std::abort();
    benchmark::DoNotOptimize(result);
  }
}

// Wall time is measured because git's work happens in a child process. Both settings become part
// of the name, as "/min_time:2.000/real_time".
BENCHMARK(BM_BareRevParse)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlainRunnerRevParse)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TrackedRunnerRevParse)->UseRealTime()->MinTime(2.0);

// Prints the usual table and then the ratios against the bare start.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // If a filter left the bare run out, this lookup inserts 0 and no ratio is printed. With 2.0
    // bare and 2.5 tracked, the lines read 1.000 and 1.250.
    double bare = times_["BM_BareRevParse/min_time:2.000/real_time"];
    for (const auto& [name, time] : times_) {
      if (bare > 0) std::printf("%s / bare: %.3f\n", name.c_str(), time / bare);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
