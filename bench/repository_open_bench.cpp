// The cost of reading a repository snapshot, as open_repository does, through each read
// backend, on a small repository and on a large one (100,000 files, 4,000 refs), against the
// floor of two plain git runs that read the same facts ("git rev-parse --show-toplevel
// --git-dir HEAD" and "git for-each-ref --count=1"). It prints each backend's ratio to the floor.
// Run: build-*/bench/repository_open_bench (the large repository takes a while to generate).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "git_command/tool_search_path.h"
#include "platform/child_run.h"
#include "repository/inspect_repository.h"

extern char** environ;

namespace {

struct Repositories {
  std::filesystem::path root;
  std::filesystem::path small;
  std::filesystem::path large;
  std::string git;

  Repositories() {
    char pattern[] = "/tmp/vellumark-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    // libgit2 does not honour these, so they would send every read to git.
    std::vector<std::string> git_variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string name(*entry);
      name = name.substr(0, name.find('='));
      if (name.starts_with("GIT_")) git_variables.push_back(name);
    }
    for (const std::string& name : git_variables) ::unsetenv(name.c_str());
    git = vellumark::find_executable_on_path("git", vellumark::tool_search_path()).value();
    small = generate("small", 20, 3);
    large = generate("large", 100'000, 4'000);
  }
  ~Repositories() { std::filesystem::remove_all(root); }

  // One commit holding `files` small files and `refs` tags on it, written by fast-import and
  // checked out, so the index and the working tree are those of a real clone.
  std::filesystem::path generate(const std::string& name, int files, int refs) {
    std::filesystem::path repo = root / name;
    std::filesystem::path stream = root / (name + ".fast-import");
    {
      std::ofstream out(stream, std::ios::binary);
      out << "blob\nmark :1\ndata 6\nvalue\n";
      out << "commit refs/heads/main\nmark :2\n"
          << "committer Bench <bench@example.invalid> 1700000000 +0000\ndata 7\ninitial\n";
      for (int i = 0; i < files; ++i) {
        out << "M 100644 :1 dir" << i % 100 << "/file" << i << ".txt\n";
      }
      out << "\n";
      for (int i = 0; i < refs; ++i) out << "reset refs/tags/t" << i << "\nfrom :2\n\n";
    }
    std::string at = "'" + repo.string() + "'";
    std::string script = "git init -q -b main " + at + " && git -C " + at +
                         " fast-import --quiet < '" + stream.string() + "' && git -C " + at +
                         " pack-refs --all && git -C " + at + " reset -q --hard main";
    if (std::system(script.c_str()) != 0) std::abort();
    return repo;
  }

  void floor(const std::filesystem::path& repo) const {
    for (auto args : {std::vector<std::string>{"rev-parse", "--show-toplevel", "--git-dir", "HEAD"},
                      std::vector<std::string>{"for-each-ref", "--count=1"}}) {
      vellumark::platform::ChildCommand command(git);
      command.arg("-C").arg(repo.string()).args(args);
      auto result = vellumark::platform::run_child(command);
      if (!result) std::abort();
    }
  }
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
  for (auto _ : state) repositories().floor(repo);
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

// Prints each backend's time as a multiple of the floor once all runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* size : {"0", "1"}) {
      double floor = times_[std::string("BM_Floor/") + size];
      for (const char* backend : {"BM_OpenThroughGit/", "BM_OpenThroughLibgit2/"}) {
        double time = times_[std::string(backend) + size];
        if (floor > 0 && time > 0) {
          std::printf("%s%s: %.2fx the floor (%s repository)\n", backend, size, time / floor,
                      size[0] == '0' ? "small" : "large");
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  repositories();  // generate before any timing
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
