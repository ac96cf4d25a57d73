/*
 * Runs the short jobs that Git and Claude Code start this executable for, and tells main whether
 * one of them ran. The first argument selects the job, and the later ones belong to it. Failures
 * travel up as text and become an exit status and a message, printed in one place just before the
 * status is returned.
 */
#include "app/helper_modes.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <span>

#include "claude/permission_server.h"
#include "errors/try.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_command/ssh/ssh_wrapper.h"
#include "history_actions/rebase_editor_command.h"
#include "history_actions/rebase_lists_file.h"
#include "history_actions/rebase_message_editor.h"
#include "history_actions/rebase_todo_script.h"
#include "state_files/state_file_read.h"

namespace vellumark {
namespace {

constexpr std::string_view kPermissionPromptSwitch = "--claude-permission-prompt";

// The leading switch is dropped before the wrapper sees the arguments. The wrapper's own status
// passes through unchanged; 1 with a message stands for a run that gave no status.
HelperModeExit git_ssh_mode(const std::vector<std::string>& args) {
  auto status = run_git_ssh_wrapper(std::span(args).subspan(1));
  if (!status) return {1, status.error() + "\n"};
  return {*status, ""};
}

// A variable that is set but empty gives an empty string, not nullopt, so callers can tell the two
// apart.
std::optional<std::string> process_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::expected<void, std::string> rewrite_todo_file(const std::filesystem::path& todo_file) {
  EnvironmentLookup plan = VM_TRY(rebase_plan_lookup(process_environment));
  RebaseTodoScript script = VM_TRY(read_rebase_todo_script(plan));
  std::optional<std::string> todo = VM_TRY(read_state_file(todo_file));
  if (!todo) return std::unexpected("could not read " + todo_file.string());
  std::string rewritten = VM_TRY(rewrite_rebase_todo(*todo, script));
  std::ofstream out(todo_file, std::ios::binary | std::ios::trunc);
  if (out) out.write(rewritten.data(), static_cast<std::streamsize>(rewritten.size()));
  // Closing flushes the buffer, so a write error that shows up only then, such as a full disk, is
  // still caught by the test below.
  if (out) out.close();
  if (!out) return std::unexpected("could not write " + todo_file.string());
  return {};
}

std::expected<void, std::string> edit_message_file(const std::filesystem::path& message_file) {
  std::error_code error;
  // The error_code form turns a working directory that no longer exists into a message instead of
  // an exception.
  std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return std::unexpected(error.message());
  return edit_rebase_message(message_file, directory);
}

HelperModeExit rebase_editor_mode(const std::vector<std::string>& args, bool sequence) {
  std::string_view sentence = sequence ? "Vellumark could not prepare the interactive rebase: "
                                       : "Vellumark could not reword the commit: ";
  // The switch is args[0] and the path args[1], so fewer than two arguments means that Git passed
  // no file.
  if (args.size() < 2) {
    std::string_view missing =
        sequence ? "missing rebase todo path" : "missing rebase message editor path";
    return {1, std::string(sentence) + std::string(missing) + "\n"};
  }
  std::expected<void, std::string> done =
      sequence ? rewrite_todo_file(args[1]) : edit_message_file(args[1]);
  if (!done) return {1, std::string(sentence) + done.error() + "\n"};
  return {0, ""};
}

// Every outcome of the permission server is status 0: Claude Code only reads standard error.
HelperModeExit permission_prompt_mode(const std::vector<std::string>& args) {
  // A missing port and a malformed one end in the same message. The cast below loses nothing,
  // since the parser refuses values over 65535.
  std::optional<unsigned> port = args.size() >= 2 ? parse_bridge_port(args[1]) : std::nullopt;
  if (!port) return {0, "Vellumark permission MCP server received an invalid bridge port.\n"};
  std::optional<std::string> failure = claude::permission_prompt_helper_main(
      static_cast<std::uint16_t>(*port), process_environment("VELLUMARK_PERMISSION_TOKEN"));
  return {0, failure ? *failure + "\n" : ""};
}

}  // namespace

// from_chars takes no "+", so one is removed first. "+8080" gives 8080, while "++80", "-1", "80a"
// and "70000" give nothing; the end check is what catches "80a".
std::optional<unsigned> parse_bridge_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535)
    return std::nullopt;
  return value;
}

std::optional<HelperModeExit> run_helper_mode(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::string& first = args.front();
  if (first == kGitSshFlag) return git_ssh_mode(args);
  if (first == kSequenceEditorSwitch) return rebase_editor_mode(args, true);
  if (first == kMessageEditorSwitch) return rebase_editor_mode(args, false);
  if (first == kPermissionPromptSwitch) return permission_prompt_mode(args);
  return std::nullopt;
}

std::optional<int> run_helper_mode_of_main(int argc, char** argv) {
  // With argc 0 there is no program path to skip, and the range has to stay empty instead of
  // starting past its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::optional<HelperModeExit> helper = run_helper_mode(args);
  if (!helper) return std::nullopt;
  std::fputs(helper->stderr_text.c_str(), stderr);
  return helper->status;
}

}  // namespace vellumark
