#include "git_command/ssh/ssh_environment.h"

#include <mutex>

#include "configuration/tool_config.h"
#include "git_command/git_executable.h"
#include "git_command/tool_search_path.h"
#include "platform/running_program.h"

namespace vellumark {

std::string quote_for_posix_shell(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::optional<std::string> running_executable_path() {
  std::optional<std::filesystem::path> program = platform::running_program_path();
  if (!program) return std::nullopt;
  return program->string();
}

std::optional<std::string> find_openssh_program(std::string_view name) {
  return find_executable_on_path(name, tool_search_path());
}

namespace {

std::mutex wrapper_program_lock;
std::optional<std::string> wrapper_program_override;

}  // namespace

void set_git_ssh_wrapper_program(std::optional<std::string> program) {
  std::lock_guard guard(wrapper_program_lock);
  wrapper_program_override = std::move(program);
}

std::optional<std::string> git_ssh_wrapper_program() {
  {
    std::lock_guard guard(wrapper_program_lock);
    if (wrapper_program_override) return wrapper_program_override;
  }
  return running_executable_path();
}

bool selected_ssh_key_usable() {
  auto key = configured_github_ssh_key();
  if (!key || !*key || !names_existing_file(**key)) return false;
  return find_openssh_program("ssh").has_value();
}

std::expected<void, std::string> configure_git_ssh_env(platform::ChildCommand& command,
                                                       bool automatic) {
  auto key = configured_github_ssh_key();
  if (!key) return std::unexpected(key.error());
  if (!automatic && !*key) return {};
  std::optional<std::string> executable = git_ssh_wrapper_program();
  if (!executable) return {};

  if (*key) command.set_env("VELLUMARK_SSH_KEY", **key);
  command.set_env("VELLUMARK_SSH_AUTOMATIC", automatic ? "1" : "0");
  command.set_env("VELLUMARK_SSH_GIT", command.program().native());
  if (auto ssh = find_openssh_program("ssh")) command.set_env("VELLUMARK_SSH_EXECUTABLE", *ssh);
  constexpr std::pair<const char*, const char*> kHandedOver[] = {
      {"GIT_SSH_COMMAND", "VELLUMARK_ORIGINAL_SSH_COMMAND"},
      {"GIT_SSH", "VELLUMARK_ORIGINAL_SSH"},
      {"GIT_SSH_VARIANT", "VELLUMARK_ORIGINAL_SSH_VARIANT"},
  };
  for (const auto& [own, handed] : kHandedOver) {
    if (auto value = platform::process_environment_value(own)) command.set_env(handed, *value);
  }
  command.set_env("GIT_SSH_COMMAND",
                  quote_for_posix_shell(*executable) + " " + std::string(kGitSshFlag));
  command.set_env("GIT_SSH_VARIANT", "ssh");
  return {};
}

}  // namespace vellumark
