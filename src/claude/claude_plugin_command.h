#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::claude {

// How long one `claude plugin …` run may take and how much of each output stream is kept. A
// marketplace clones a repository, so the limit is generous; tests shorten it.
struct ClaudePluginRunLimits {
  std::chrono::milliseconds time_limit{10 * 60 * 1000};
  std::size_t output_limit = 1024 * 1024;
};

// One checked plug-in command: the executable and every argument after it.
struct ClaudePluginRun {
  std::string executable;
  std::vector<std::string> arguments;
  std::string cwd;
};

// A plugin or marketplace name is one word: something besides white space, not an option
// ("-"), and free of control characters and white space anywhere.
bool is_plugin_target(std::string_view target);

// The arguments of "install" and "marketplace-add" before the target; none for anything else.
std::optional<std::vector<std::string>> plugin_operation_arguments(std::string_view operation);

// The executable the lookup found, or "Claude Code executable is unavailable".
std::expected<std::string, std::string> require_claude_executable(std::optional<std::string> found);

// Checks the target, then the operation, then finds Claude Code (`executable_path` when it is
// not blank, else "claude" on the tool search path).
std::expected<ClaudePluginRun, std::string> prepare_claude_plugin_command(
    std::string_view executable_path, std::string_view cwd, std::string_view operation,
    std::string_view target);

// Runs the command to its end in `cwd` with no input: what it printed (standard output, then
// standard error, each trimmed), or "Claude plugin command completed successfully" when it
// printed nothing. A failure (the run could not start, did not end in time or exited with
// another code than 0) carries its output or what went wrong, with the HTTPS credential advice
// where it applies.
std::expected<std::string, std::string> run_claude_plugin_command_task(
    const ClaudePluginRun& run, const ClaudePluginRunLimits& limits = {});

}  // namespace vellumark::claude
