#pragma once

// What the repository benchmarks share: a private HOME, no GIT_* variables (libgit2 does not
// honour them, so they would send every read to git), generated repositories, a plain git run
// as the floor, and a reporter that prints each measured time as a multiple of its floor.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "git_command/tool_search_path.h"
#include "kept_heap.h"
#include "platform/child_run.h"
#include "records/record_fields.h"

extern char** environ;

namespace vellumark::bench {

class BenchWorkspace {
 public:
  BenchWorkspace() {
    char pattern[] = "/tmp/vellumark-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
    std::vector<std::string> git_variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string name(*entry);
      name = name.substr(0, name.find('='));
      if (name.starts_with("GIT_")) git_variables.push_back(name);
    }
    for (const std::string& name : git_variables) ::unsetenv(name.c_str());
    git_ = find_executable_on_path("git", tool_search_path()).value();
  }
  ~BenchWorkspace() { std::filesystem::remove_all(root_); }

  // One commit holding `files` small files (100 folders) and `refs` tags on it, written by
  // fast-import and checked out, so the index and working tree are those of a real clone.
  std::filesystem::path generate(const std::string& name, int files, int refs) const {
    std::filesystem::path repo = root_ / name;
    std::filesystem::path stream = root_ / (name + ".fast-import");
    {
      std::ofstream out(stream, std::ios::binary);
      out << "blob\nmark :1\ndata 6\nvalue\n";
      out << "commit refs/heads/main\nmark :2\n"
          << "committer Bench <bench@example.invalid> 1700000000 +0000\ndata 7\ninitial\n";
      for (int i = 0; i < files; ++i) out << "M 100644 :1 " << file_name(i) << "\n";
      out << "\n";
      for (int i = 0; i < refs; ++i) out << "reset refs/tags/t" << i << "\nfrom :2\n\n";
    }
    std::string at = "'" + repo.string() + "'";
    std::string script = "git init -q -b main " + at + " && " + kKeptHeapPrefix + "git -C " + at +
                         " fast-import --quiet < '" + stream.string() + "' && git -C " + at +
                         " pack-refs --all && git -C " + at + " reset -q --hard main";
    if (std::system(script.c_str()) != 0) std::abort();
    return repo;
  }

  static std::string file_name(int i) {
    return "dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt";
  }

  // Runs git in the repository; the benchmark's floor.
  void run_git(const std::filesystem::path& repo, const std::vector<std::string>& args) const {
    platform::ChildCommand command(git_);
    command.arg("-C").arg(repo.string()).args(args);
    if (!platform::run_child(command)) std::abort();
  }

 private:
  std::filesystem::path root_;
  std::string git_;
};

// The peak resident memory of this process and of its git children so far, in MiB, as the
// run's counters (getrusage high-water marks: they only grow).
inline void report_peak_memory(benchmark::State& state) {
  rusage self{};
  rusage children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  state.counters["self_peak_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
  state.counters["children_peak_MiB"] = static_cast<double>(children.ru_maxrss) / 1024.0;
}

// Prints, after the table, each named benchmark's time as a multiple of its floor's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Pairs of (measured run name, floor run name), as Google Benchmark names runs ("BM_X/1").
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
      : pairs_(std::move(pairs)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [measured, floor] : pairs_) {
      double base = times_[floor], time = times_[measured];
      if (base > 0 && time > 0) {
        std::printf("%s: %.2fx %s\n", measured.c_str(), time / base, floor.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> times_;
};

// Computes a plan in the timed loop and reports the size of the reply the window would get and
// the commits the plan counted.
template <class Compute>
void measure_plan_reply(benchmark::State& state, Compute compute) {
  std::size_t reply_bytes = 0;
  std::uint64_t commits = 0;
  for (auto _ : state) {
    auto plan = compute();
    if (!plan) {
      state.SkipWithError(plan.error().text().c_str());
      break;
    }
    reply_bytes = records::encode(*plan)->size();
    commits = plan->commit_count;
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  state.counters["commits_counted"] = static_cast<double>(commits);
}

}  // namespace vellumark::bench
