/*
 * Runs one plug-in command of Claude Code in two steps. The first checks the caller's words and
 * turns them into an executable, an argument list and a folder, without starting anything itself;
 * the second runs that to its end and turns the outcome into text for the user. Failures of the
 * run pass through the HTTPS credential guidance, while refusals of the first step are returned as
 * they are.
 */
#include "claude/claude_plugin_command.h"

#include "errors/credential_guidance.h"
#include "errors/os_error.h"
#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"
#include "platform/child_run.h"
#include "text/unicode_properties.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::claude {

namespace {

constexpr std::chrono::milliseconds kPluginRunTick{50};

// The two streams as the user reads them: each decoded and trimmed, the empty ones left out.
std::string printed_text(const platform::ChildRunResult& ran) {
  std::string text;
  for (const std::string* stream : {&ran.stdout_bytes, &ran.stderr_bytes}) {
    std::string decoded = text::to_utf8_lossy(*stream);
    std::string_view trimmed = trim_unicode_space(decoded);
    if (trimmed.empty()) continue;
    // The line break goes only between two streams that both have text, so output on one stream
    // alone starts and ends without a blank line.
    if (!text.empty()) text += '\n';
    text += trimmed;
  }
  return text;
}

// The signal is looked at first, so a process ended by signal 9 reads "signal: 9" and its exit
// code is not shown.
std::string exit_status_text(const platform::ExitStatus& status) {
  if (status.signal != 0) return "signal: " + std::to_string(status.signal);
  return "exit code: " + std::to_string(status.code);
}

std::unexpected<std::string> failed(std::string text) {
  return std::unexpected(add_https_credential_guidance(std::move(text)));
}

}  // namespace

bool is_plugin_target(std::string_view target) {
  // The blank check has to come first: it rules out an empty target, for which front() would be
  // undefined. The dash is refused because Claude Code could read such a target as an option.
  if (trim_unicode_space(target).empty() || target.front() == '-') return false;
  if (text::has_control_character(target)) return false;
  return text::every_character(target, [](char32_t c) { return !is_unicode_space(c); });
}

// Only these two operations are known; any other text gives none, which the caller turns into a
// refusal. The fixed words come from here and never from the operation text itself.
std::optional<std::vector<std::string>> plugin_operation_arguments(std::string_view operation) {
  if (operation == "install") return std::vector<std::string>{"plugin", "install"};
  if (operation == "marketplace-add") {
    return std::vector<std::string>{"plugin", "marketplace", "add"};
  }
  return std::nullopt;
}

std::expected<std::string, std::string> require_claude_executable(
    std::optional<std::string> found) {
  if (!found) return std::unexpected("Claude Code executable is unavailable");
  return std::move(*found);
}

std::expected<ClaudePluginRun, std::string> prepare_claude_plugin_command(
    std::string_view executable_path, std::string_view cwd, std::string_view operation,
    std::string_view target) {
  if (!is_plugin_target(target)) {
    return std::unexpected("Enter one plugin or marketplace name without whitespace");
  }
  std::optional<std::vector<std::string>> arguments = plugin_operation_arguments(operation);
  if (!arguments) return std::unexpected("Unsupported Claude plugin command");
  auto executable = require_claude_executable(resolve_tool_executable(executable_path, "claude"));
  if (!executable) return std::unexpected(std::move(executable.error()));
  // The target goes last and as a single argument: "install" with "foo" becomes plugin, install,
  // foo.
  arguments->emplace_back(target);
  return ClaudePluginRun{std::move(*executable), std::move(*arguments), std::string(cwd)};
}

std::expected<std::string, std::string> run_claude_plugin_command_task(
    const ClaudePluginRun& run, const ClaudePluginRunLimits& limits) {
  // PATH is set to the tool search path so that programs the CLI looks up by name, such as git,
  // are sought there. With null input, a prompt that reads standard input meets end of file
  // instead of waiting for an answer.
  platform::ChildCommand command = background_command_for_path(run.executable);
  command.args(run.arguments)
      .current_dir(run.cwd)
      .set_env("PATH", tool_search_path())
      .stdin_from(platform::ChildInput::Null)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Pipe);
  platform::ChildRunOptions options;
  options.time_limit = limits.time_limit;
  options.tick_interval = kPluginRunTick;
  options.output_limit = limits.output_limit;
  // Whatever the CLI leaves behind in its group (a git it started) ends with it.
  options.end_group_after_exit = true;
  auto ran = platform::run_child(command, options);
  if (!ran) {
    return failed("failed to run Claude plugin command: " +
                  os_error_text(ran.error().error_number));
  }
  // Any ending other than a normal exit gets this one message; what the command had printed until
  // then is dropped.
  if (ran->ending != platform::ChildEnding::Exited) {
    return failed("Claude plugin command did not finish in time and was stopped");
  }
  std::string text = printed_text(*ran);
  if (!ran->status.success()) {
    // The command's own words win over the status. Only a silent failure is described by it, as in
    // "claude plugin command exited with exit code: 1".
    if (text.empty()) text = "claude plugin command exited with " + exit_status_text(ran->status);
    return failed(std::move(text));
  }
  if (text.empty()) return "Claude plugin command completed successfully";
  return text;
}

}  // namespace vellumark::claude
