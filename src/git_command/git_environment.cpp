/*
 * Builds the child command that git runs start from and layers environment variables onto it.
 * git_base_command picks the executable and sets PATH, then lets apply_bundled_git_env replace
 * PATH and add the bundle's variables when the bundle supplies that executable.
 * apply_noninteractive_git_env works on a command already built this way, so it must come second:
 * its SSH setup follows the interactive one made here.
 */
#include "git_command/git_environment.h"

#include "configuration/tool_config.h"
#include "git_command/background_command.h"
#include "git_command/git_executable.h"
#include "git_command/ssh/ssh_environment.h"
#include "git_command/tool_search_path.h"

namespace vellumark {

std::expected<void, std::string> apply_bundled_git_env(const BundledGit& bundle,
                                                       platform::ChildCommand& command,
                                                       std::string_view base_path) {
  std::vector<std::string> folders = bundle.bin_folders;
  for (std::string& entry : split_path_list(base_path)) folders.push_back(std::move(entry));
  // Joined before anything is set, so a failure leaves the command unchanged. With a bundle folder
  // /b/bin and a base of /usr/bin the list is /b/bin, /usr/bin, and the bundle's tools are found
  // first.
  auto joined = join_path_list(folders);
  if (!joined) return std::unexpected(joined.error());
  command.set_env("PATH", *joined);
  if (!platform::process_environment_value("GIT_EXEC_PATH")) {
    command.set_env("GIT_EXEC_PATH", bundle.exec_path);
  }
  if (!platform::process_environment_value("GIT_TEMPLATE_DIR")) {
    command.set_env("GIT_TEMPLATE_DIR", bundle.template_dir);
  }
  return {};
}

std::expected<platform::ChildCommand, std::string> git_base_command() {
  auto executable = configured_git_executable();
  if (!executable) return std::unexpected(executable.error());
  platform::ChildCommand command = background_command_for_path(*executable);
  std::string search_path = tool_search_path();
  command.set_env("PATH", search_path);
  // A git named by the settings or by VELLUMARK_GIT does not depend on the bundle, so a failed
  // bundle must not stop it.
  if (!configured_git_path() && !platform::process_environment_value("VELLUMARK_GIT")) {
    BundleState bundle = bundled_git_info();
    if (bundle.status == BundleState::Status::Failed) return std::unexpected(bundle.message);
    // The match keeps a git from elsewhere from being pointed at the bundle's exec path and
    // templates.
    if (bundle.status == BundleState::Status::Usable &&
        same_folder(bundle.git->git_executable, *executable)) {
      auto applied = apply_bundled_git_env(*bundle.git, command, search_path);
      if (!applied) return std::unexpected(applied.error());
    }
  }
  auto ssh = configure_git_ssh_env(command, false);
  if (!ssh) return std::unexpected(ssh.error());
  return command;
}

std::expected<void, std::string> apply_noninteractive_git_env(platform::ChildCommand& command) {
  // A read from standard input meets end of file instead of waiting; prepare_command puts a pipe
  // here later when the run has input.
  command.stdin_from(platform::ChildInput::Null);
  command.set_env("GIT_TERMINAL_PROMPT", "0");
  command.set_env("GCM_INTERACTIVE", "Never");
  command.set_env("GCM_GUI_PROMPT", "0");
  command.set_env("SSH_ASKPASS_REQUIRE", "never");
  command.set_env("GIT_ASKPASS", "");
  command.set_env("SSH_ASKPASS", "");
  return configure_git_ssh_env(command, true);
}

}  // namespace vellumark
