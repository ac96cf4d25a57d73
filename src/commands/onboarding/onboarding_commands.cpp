/*
 * Registers the commands that read the setup state, store a tool path and manage the SSH key, with
 * one shared failure text.
 */
#include "commands/onboarding/onboarding_commands.h"

#include "onboarding/onboarding_records.h"
#include "onboarding/ssh_key_setup.h"
#include "onboarding/tool_path_setting.h"

namespace vellumark {
namespace {

// A new entry has to carry this text as well, since each one attaches it separately.
constexpr std::string_view kSetupTaskFailed = "background setup task failed: ";

}  // namespace

std::vector<CommandHandler> onboarding_commands() {
  using namespace contract;
  // Entries with member pointers pass those fields on in the listed order; the others name just
  // their argument type.
  return {
      command<QuerySetupArguments>(load_onboarding_state, kSetupTaskFailed),
      command(set_setup_tool_path, &SetSetupToolPathArguments::tool,
              &SetSetupToolPathArguments::path)
          .answering_pool_failure_with(kSetupTaskFailed),
      command<CheckSetupSshArguments>(check_setup_ssh, kSetupTaskFailed),
      command<GenerateSetupSshKeyArguments>(generate_setup_ssh_key, kSetupTaskFailed),
      command(select_setup_ssh_key, &SelectSetupSshKeyArguments::path)
          .answering_pool_failure_with(kSetupTaskFailed),
      command<RemoveSetupSshKeyArguments>(remove_setup_ssh_key, kSetupTaskFailed),
  };
}

}  // namespace vellumark
