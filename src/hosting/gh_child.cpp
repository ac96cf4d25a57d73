/*
 * Runs gh as a child process and prepares what it prints for the callers. A caller hands the sink
 * of a BoundedOutput to run_gh_child, which sets up the command and its limits and blocks until
 * the run is over. A run without an outcome gets its text from gh_run_error_message. The
 * BoundedOutput must outlive the run, as its sink holds a bare pointer to it.
 */
#include "hosting/gh_child.h"

#include <algorithm>
#include <limits>

#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"
#include "hosting/github_host.h"
#include "text/utf8.h"

namespace vellumark::hosting {
namespace {

constexpr std::size_t kReserveWholeLimitFrom = 1 << 20;

}  // namespace

BoundedOutput::BoundedOutput(std::size_t limit) : limit_(limit) {
  sink_.take = [this](std::string_view chunk) {
    std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Stops at the largest value, since a sum that wrapped to a small one would make over_limit()
    // false.
    seen_ = most - seen_ < chunk.size() ? most : seen_ + chunk.size();
    if (bytes_.size() >= limit_) return true;
    // With a limit of 10, chunks of 8 and 5 bytes keep 8 and then 2, while seen_ reaches 13.
    std::string_view kept = chunk.substr(0, limit_ - bytes_.size());
    // A large answer gets its whole room at once: doubling would copy it and overshoot the cap.
    if (bytes_.size() + kept.size() > kReserveWholeLimitFrom && bytes_.capacity() < limit_) {
      bytes_.reserve(limit_);
    }
    bytes_.append(kept);
    return true;
  };
}

std::expected<platform::ChildRunResult, platform::ChildRunError> run_gh_child(
    const std::string& gh, const GhChildRun& run) {
  platform::ChildCommand command = background_command_for_path(gh);
  command.args(run.arguments);
  command.set_env("GH_HOST", std::string(kGithubHost));
  command.set_env("PATH", tool_search_path());
  command.stdin_from(run.input ? platform::ChildInput::Pipe : platform::ChildInput::Null);
  command.stdout_to(platform::ChildOutput::Pipe);
  command.stderr_to(run.stderr_piped ? platform::ChildOutput::Pipe : platform::ChildOutput::Null);

  platform::ChildRunOptions options;
  options.input = run.input.value_or(std::string_view());
  options.time_limit = gh_deadline(run.deadline);
  options.tick_interval = kGhPollInterval;
  options.output_limit = run.stderr_limit;
  options.end_group_after_exit = true;
  options.stdout_sink = run.stdout_sink;
  return platform::run_child(command, options);
}

std::string gh_run_error_message(const platform::ChildRunError& error) {
  using Stage = platform::ChildRunError::Stage;
  switch (error.stage) {
    case Stage::Start:
      return "Could not start GitHub CLI. Check its installation.";
    case Stage::Input:
      return "Could not send workflow inputs to GitHub CLI.";
    case Stage::Read:
      return "Could not read GitHub CLI output.";
    case Stage::Wait:
      break;
  }
  return "Could not wait for GitHub CLI.";
}

std::string failure_text_for_matching(std::string_view bytes) {
  // The cut can split a multi-byte character, so the conversion must cope with invalid UTF-8.
  std::string text =
      text::to_utf8_lossy(bytes.substr(0, std::min<std::size_t>(bytes.size(), 16'384)));
  // Only A to Z change, independent of the locale.
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

}  // namespace vellumark::hosting
