#include "git_command/ssh/ssh_wrapper.h"

#include <optional>

#include "errors/os_error.h"
#include "errors/try.h"
#include "git_command/background_command.h"
#include "git_command/git_executable.h"
#include "git_command/setup_command.h"
#include "git_command/ssh/formats/ssh_arguments.h"
#include "git_command/ssh/ssh_environment.h"
#include "platform/child_process.h"
#include "platform/process_environment.h"
#include "platform/termination_signals.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using platform::process_environment_value;

constexpr auto kConfigReadLimit = std::chrono::seconds(10);

std::optional<std::string> config_value(const std::string& git, std::vector<std::string> args) {
  platform::ChildCommand command = background_command_for_path(git);
  command.args(args);
  auto output = run_setup_command(std::move(command), kConfigReadLimit);
  if (!output || output->exit_code != 0 || !text::is_valid_utf8(output->stdout_bytes)) {
    return std::nullopt;
  }
  return std::move(output->stdout_bytes);
}

// A value of the user's git configuration as git would see it here. An automatic run reads
// only the user's and the system's files: a repository's own configuration chooses no program
// for a run the user did not start.
std::optional<std::string> git_config_value(const std::string& git, const std::string& key,
                                            bool automatic) {
  if (!automatic) return config_value(git, {"config", "--get", key});
  for (const char* scope : {"--global", "--system"}) {
    if (auto value = config_value(git, {"config", "--includes", scope, "--get", key})) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<SshWrapperPlan, std::string> plan_git_ssh_wrapper(
    std::span<const std::string> arguments) {
  std::optional<std::string> git = process_environment_value("VELLUMARK_SSH_GIT");
  if (!git) return std::unexpected("Missing Git SSH context");
  std::optional<std::string> host = ssh_target_host(arguments);
  bool to_github = host == kGithubSshHost;

  if (process_environment_value("VELLUMARK_SSH_KEY") && to_github) {
    std::optional<std::string> key = process_environment_value("VELLUMARK_SSH_KEY");
    if (!key || !names_existing_file(*key)) {
      return std::unexpected(
          "The selected Vellumark SSH key is unavailable. Open Settings → SSH to select it "
          "again.");
    }
    std::optional<std::string> ssh = process_environment_value("VELLUMARK_SSH_EXECUTABLE");
    if (!ssh) ssh = find_openssh_program("ssh");
    if (!ssh) return std::unexpected("OpenSSH was not found");
    return SshWrapperPlan{*ssh, app_key_ssh_arguments(*key, arguments)};
  }

  bool automatic = process_environment_value("VELLUMARK_SSH_AUTOMATIC") == "1";
  std::optional<std::string> command_text =
      process_environment_value("VELLUMARK_ORIGINAL_SSH_COMMAND");
  if (!command_text) {
    command_text = git_config_value(*git, "core.sshCommand", automatic);
    if (command_text)
      command_text->resize(command_text->size() - trailing_unicode_space(*command_text));
  }
  std::optional<std::string> variant_text =
      process_environment_value("VELLUMARK_ORIGINAL_SSH_VARIANT");
  if (!variant_text) {
    variant_text = git_config_value(*git, "ssh.variant", automatic);
    if (variant_text) *variant_text = std::string(trim_unicode_space(*variant_text));
  }
  std::optional<std::string> original_ssh = process_environment_value("VELLUMARK_ORIGINAL_SSH");
  std::string name =
      ssh_variant_name(variant_text, command_text ? *command_text : original_ssh.value_or(""));
  auto translated = translate_ssh_arguments(ssh_variant_from_name(name), arguments, automatic);
  if (!translated) return std::unexpected(translated.error());

  if (command_text) {
    if (!text::is_valid_utf8(*command_text))
      return std::unexpected("SSH command is not valid text");
    // The shell appends git's arguments to the user's command, each as one word.
    std::vector<std::string> shell = {"-c", *command_text + " \"$@\"", "vellumark-ssh"};
    shell.insert(shell.end(), translated->begin(), translated->end());
    return SshWrapperPlan{"/bin/sh", std::move(shell)};
  }

  std::string program = original_ssh
                            ? *original_ssh
                            : process_environment_value("VELLUMARK_SSH_EXECUTABLE").value_or("ssh");
  std::vector<std::string> final_arguments;
  std::optional<std::string> identity_log =
      process_environment_value("VELLUMARK_SETUP_SSH_IDENTITY_LOG");
  if (!original_ssh && name == "ssh" && to_github && identity_log) {
    // The access check reads which key ssh authenticated with from its verbose log.
    final_arguments = {"-v", "-o", "ControlPath=none", "-E", *identity_log};
  }
  final_arguments.insert(final_arguments.end(), translated->begin(), translated->end());
  return SshWrapperPlan{program, std::move(final_arguments)};
}

std::expected<int, std::string> run_git_ssh_wrapper(std::span<const std::string> arguments) {
  SshWrapperPlan plan = VM_TRY(plan_git_ssh_wrapper(arguments));
  // The SSH program runs in a process group of its own: it must still end when git ends this
  // wrapper, however git ends it.
  platform::end_children_with_program();
  platform::ChildCommand command = background_command(plan.program.native());
  command.args(plan.arguments);
  command.stdin_from(platform::ChildInput::Inherit)
      .stdout_to(platform::ChildOutput::Inherit)
      .stderr_to(platform::ChildOutput::Inherit);
  auto child = platform::Child::spawn(command);
  if (!child) return std::unexpected(os_error_text(child.error()));
  auto status = child->wait();
  if (!status) return std::unexpected(os_error_text(status.error()));
  return status->code;
}

}  // namespace vellumark
