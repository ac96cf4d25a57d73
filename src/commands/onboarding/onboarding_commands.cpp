#include "commands/onboarding/onboarding_commands.h"

#include "onboarding/onboarding_records.h"
#include "onboarding/ssh_key_setup.h"
#include "onboarding/tool_path_setting.h"

namespace vellumark {
namespace {

constexpr std::string_view kSetupTaskFailed = "background setup task failed: ";

std::expected<OnboardingState, std::string> query_setup(const CommandContext&,
                                                        const contract::QuerySetupArguments&) {
  return load_onboarding_state();
}

std::expected<OnboardingState, std::string> set_setup_tool_path(
    const CommandContext&, const contract::SetSetupToolPathArguments& args) {
  return vellumark::set_setup_tool_path(args.tool, args.path);
}

std::expected<SshCheckResult, std::string> check_setup_ssh(
    const CommandContext&, const contract::CheckSetupSshArguments&) {
  return vellumark::check_setup_ssh();
}

std::expected<OnboardingState, std::string> generate_setup_ssh_key(
    const CommandContext&, const contract::GenerateSetupSshKeyArguments&) {
  return vellumark::generate_setup_ssh_key();
}

std::expected<OnboardingState, std::string> select_setup_ssh_key(
    const CommandContext&, const contract::SelectSetupSshKeyArguments& args) {
  return vellumark::select_setup_ssh_key(args.path);
}

std::expected<OnboardingState, std::string> remove_setup_ssh_key(
    const CommandContext&, const contract::RemoveSetupSshKeyArguments&) {
  return vellumark::remove_setup_ssh_key();
}

}  // namespace

std::vector<CommandHandler> onboarding_commands() {
  return {
      command(query_setup, kSetupTaskFailed),
      command(set_setup_tool_path, kSetupTaskFailed),
      command(check_setup_ssh, kSetupTaskFailed),
      command(generate_setup_ssh_key, kSetupTaskFailed),
      command(select_setup_ssh_key, kSetupTaskFailed),
      command(remove_setup_ssh_key, kSetupTaskFailed),
  };
}

}  // namespace vellumark
