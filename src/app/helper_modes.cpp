#include "app/helper_modes.h"

#include <charconv>
#include <span>

#include "git_command/ssh/ssh_environment.h"
#include "git_command/ssh/ssh_wrapper.h"

namespace vellumark {
namespace {

constexpr std::string_view kSequenceEditorSwitch = "--vellumark-rebase-sequence-editor";
constexpr std::string_view kMessageEditorSwitch = "--vellumark-rebase-message-editor";
constexpr std::string_view kPermissionPromptSwitch = "--claude-permission-prompt";

HelperModeExit git_ssh_mode(const std::vector<std::string>& args) {
  auto status = run_git_ssh_wrapper(std::span(args).subspan(1));
  if (!status) return {1, status.error() + "\n"};
  return {*status, ""};
}

HelperModeExit rebase_editor_mode(const std::vector<std::string>& args, bool sequence) {
  std::string_view sentence = sequence ? "Vellumark could not prepare the interactive rebase: "
                                       : "Vellumark could not reword the commit: ";
  if (args.size() < 2) {
    std::string_view missing =
        sequence ? "missing rebase todo path" : "missing rebase message editor path";
    return {1, std::string(sentence) + std::string(missing) + "\n"};
  }
  return {1, std::string(sentence) + "the rebase editor is not available in this build\n"};
}

HelperModeExit permission_prompt_mode(const std::vector<std::string>& args) {
  std::optional<unsigned> port = args.size() >= 2 ? parse_bridge_port(args[1]) : std::nullopt;
  if (!port) return {0, "Vellumark permission MCP server received an invalid bridge port.\n"};
  // Every failure of the server ends with status 0: the agent only reads standard error.
  return {0, "Vellumark permission MCP server for bridge port " + std::to_string(*port) +
                 " is not available in this build.\n"};
}

}  // namespace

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

}  // namespace vellumark
