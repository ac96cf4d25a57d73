#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_operation_registry.h"
#include "git_command/git_runner.h"

namespace vellumark {

// The timing of tracked runs. Tests shorten them; the application uses the defaults.
struct TrackedRunTiming {
  // Operations the application started by itself end after this long.
  std::chrono::steady_clock::duration automatic_time_limit = std::chrono::seconds(300);
  std::chrono::steady_clock::duration poll_interval = std::chrono::milliseconds(50);
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(250);
  std::chrono::milliseconds kill_grace = platform::kProcessTreeKillGrace;
};

// A long git operation in a repository (fetch, pull, push): a pending log entry shows its
// progress, the user can cancel it through that entry's id, and an automatic one runs without
// prompts or standard input and ends after five minutes. A user-started one has no time
// limit: the user can cancel it. Every outcome completes the log entry.
Result<std::string> run_tracked_git_operation(const std::filesystem::path& repository,
                                              const GitArguments& arguments, bool automatic,
                                              const TrackedRunTiming& timing = {});

// The same for a clone: no repository arguments; the destination goes last, and the log and
// the registry use the key path.
Result<std::string> run_tracked_git_clone(const std::filesystem::path& key_path,
                                          const GitArguments& arguments,
                                          const std::filesystem::path& destination, bool automatic,
                                          const TrackedRunTiming& timing = {});

// The same for a run described whole (with its input, say), answering git's own outcome: the
// entry is completed as succeeded when git exited with 0, with the run's combined output, or
// with the error's text when the run never finished (cancelled, or git could not start). The
// entry is filed under the run's key path, else its repository.
Result<GitOutput> run_tracked_git(GitRun run, const TrackedRunTiming& timing = {});

}  // namespace vellumark
