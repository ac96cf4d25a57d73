#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_operation_registry.h"
#include "git_command/git_output.h"
#include "platform/child_command.h"
#include "platform/child_run.h"

namespace vellumark {

// The one door to git. Every run of git in the backend is described by a GitRun and started by
// run_git: the repository arguments, the pinned configuration, the environment, the deadline,
// the way the output is read, cancellation, progress and logging all live here, so a work
// function says what to run and never how.

using GitArguments = std::vector<std::string>;
// Set on the child after everything else, so a pair wins over the base environment.
using GitEnvironment = std::vector<std::pair<std::string, std::string>>;

// A run ends once its deadline has passed, with the deadline's message.
struct GitRunDeadline {
  std::chrono::steady_clock::duration limit;
  std::string_view message;
};
// Reads of a local repository (status, log, show, rev-parse, cat-file): they wait for neither
// the network nor the user, so two minutes only ends a git that hangs.
inline constexpr GitRunDeadline kGitQueryDeadline{std::chrono::minutes(2),
                                                  "Git command timed out after 2 minutes."};
// Local changes, which may run the user's hooks (commit, merge, rebase, stash, am): hooks can
// run whole test suites, so they get fifteen minutes.
inline constexpr GitRunDeadline kGitChangeDeadline{std::chrono::minutes(15),
                                                   "Git command timed out after 15 minutes."};
// Operations the application starts by itself (background fetch) end after five minutes.
inline constexpr GitRunDeadline kAutomaticGitDeadline{
    std::chrono::minutes(5), "Automatic Git operation timed out after 5 minutes."};
inline constexpr std::string_view kAutomaticGitTimedOut = kAutomaticGitDeadline.message;

// Standard error kept of a run whose standard output is bounded or streamed; git's messages
// are far shorter.
inline constexpr std::size_t kStreamedRunStderrBytes = 65'536;

using GitStdoutSink = platform::ChildStdoutSink;

// Progress of a running git: called with standard output and standard error as they stand.
using GitProgress =
    std::function<void(std::string_view stdout_bytes, std::string_view stderr_bytes)>;

// How a run is recorded in the git operation log.
enum class GitLogging {
  None,
  // Its output, success being exit code 0.
  Output,
  // As a checked run: the output of a success, the error's display text of a failure.
  Checked,
};

struct GitRun {
  // The repository git works in, named to it by the repository arguments (the safe.directory
  // pair and "-C"). None for runs outside any repository (a clone's destination is an
  // argument of its own).
  std::optional<std::filesystem::path> repository;
  GitArguments arguments;
  // Set last on the child.
  GitEnvironment environment;
  // Written to standard input while the output is read; none gives git the null device.
  std::optional<std::string_view> input;
  // None only for runs the user started and can cancel.
  std::optional<GitRunDeadline> deadline = kGitQueryDeadline;
  // Standard output is read only up to this many bytes and one more, which tells output of
  // exactly the bound from more; past that the run ends (`stdout_over_limit`).
  std::optional<std::size_t> stdout_limit;
  // Standard output goes to the sink as it arrives instead of into the result; a sink that
  // declines ends the run (`stopped`).
  const GitStdoutSink* stdout_sink = nullptr;
  // Standard output is read in large pieces, this long apart (see ChildRunOptions): for long
  // outputs that git writes a few kilobytes at a time.
  std::chrono::microseconds gather_output{0};
  // False for reads that must not take the index lock to refresh the index (status while
  // another git may be writing): GIT_OPTIONAL_LOCKS=0.
  bool optional_locks = true;
  // An operation the application started by itself: no prompt of any kind, standard input
  // from the null device, the automatic SSH environment and the pins of automatic runs.
  bool automatic = false;
  // Ended with "Git operation cancelled." once the flag is set.
  CancellationFlag cancel;
  // Called at most once per progress interval while git runs.
  GitProgress on_progress;
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(250);
  std::chrono::steady_clock::duration poll_interval = std::chrono::milliseconds(50);
  std::chrono::milliseconds kill_grace = platform::kProcessTreeKillGrace;
  // Once git has exited, what is left of its process group (a descendant holding a pipe) is
  // ended with it.
  bool end_group_after_exit = false;
  std::chrono::milliseconds drain_after_exit = platform::kOutputDrainAfterExit;
  // Recorded as a completed user entry of the git operation log.
  GitLogging logging = GitLogging::None;
  // What the log and the slow-command record name instead of the arguments (a clone's
  // destination, say); the arguments when empty.
  std::optional<GitArguments> shown_arguments;
  // The path the log and the slow-command record file the run under; the repository when none.
  std::optional<std::filesystem::path> key_path;
};

// A run of git in the repository with these arguments and everything else as the defaults say.
GitRun repository_run(const std::filesystem::path& repository, GitArguments arguments);
// The same with the verb first, then its options.
GitRun repository_run(const std::filesystem::path& repository, std::string_view verb,
                      GitArguments options);

// Runs git as described. Any exit code is a GitOutput, its failure classified; a git that
// cannot be started is GitUnavailable; a run past its deadline or cancelled is GitFailed with
// that message, then the output so far after a line feed.
Result<GitOutput> run_git(const GitRun& run);
// How many runs run_git has begun in this process (the benchmarks count git processes by it).
std::uint64_t git_runs_started();

// run_git; a non-zero exit is GitFailed with the combined output, classified.
Result<GitOutput> run_git_checked(const GitRun& run);
// run_git; a non-zero exit is GitFailed with git's standard error alone, trimmed: what a read
// reports, whose standard output is the answer.
Result<GitOutput> run_git_read(const GitRun& run);

// The combined output of a successful run; a failed one's error as run_git_checked gives it.
Result<std::string> checked_text(const Result<GitOutput>& result);

// The error of a failed run: its combined output (or the given text), with the failure's
// class, so callers match a kind and never a message.
AppError git_failure(const GitOutput& output);
AppError git_failure(const GitOutput& output, std::string text);
// The same with git's standard error alone as the text, trimmed: what a read reports.
AppError git_stderr_failure(const GitOutput& output);

// The version gate and the git base command: an unstarted git command, or GitUnavailable.
// Only the door and the version probe start what it returns.
Result<platform::ChildCommand> new_git_command();

// The git executable the next run would start, for the capability evidence.
Result<std::filesystem::path> git_program_path();

}  // namespace vellumark
