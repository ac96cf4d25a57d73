#pragma once

// A git for tests that provoke faults: a script, set as the configured git (VELLUMARK_GIT),
// that runs the real /usr/bin/git but can fail the N-th run (of one verb, or of any), answer it
// with success without running git, delay a run, hold the repository's index.lock for a while
// before a run, run a command of the test before a run, or add noise to every run's standard error.
// It is configured by a small file it reads on every run, never by variables of the process, and it
// keeps a log of the verbs it ran.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::testing {

class FaultGit {
 public:
  // The script and its files go into `folder`.
  explicit FaultGit(const std::filesystem::path& folder);

  const std::filesystem::path& program() const { return program_; }

  // "*" stands for any verb; `run` counts the runs of that verb (or all), from 1, since the
  // last clear_faults.
  void fail(const std::string& verb, int run);
  // The run exits 0 without running git at all: a success that changed nothing.
  void pretend(const std::string& verb, int run);
  void delay(const std::string& verb, int run, double seconds);
  void hold_index_lock(const std::string& verb, int run, double seconds);
  // Runs the shell command (one line) just before the run, as another program would act
  // between two of ours.
  void before(const std::string& verb, int run, const std::string& command);
  void add_stderr_noise();
  // No fault and no noise; the counts start again.
  void clear_faults();

  // The verbs run since the last clear_faults, in order ("start verb" and "end verb" lines
  // when `with_ends`).
  std::vector<std::string> runs(bool with_ends = false) const;

 private:
  void append_rule(const std::string& rule);
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

}  // namespace vellumark::testing
