/*
 * Carries out the changes of the GitHub SSH key and the access check. Each change takes
 * setup_lock, does its file work, saves through store_selection where the selection changes, and
 * ends in build_onboarding_state. It must not end in load_onboarding_state, which takes the same
 * non-recursive mutex and would deadlock.
 */
#include "onboarding/ssh_key_setup.h"

#include <unistd.h>

#include <cerrno>

#include "configuration/tool_config.h"
#include "errors/os_error.h"
#include "errors/try.h"
#include "git_command/ssh/app_ssh_key.h"
#include "git_command/ssh/ssh_folders.h"
#include "git_command/ssh/ssh_key_validation.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

std::expected<void, std::string> store_selection(std::optional<std::string> key) {
  VM_TRY(update_tool_config([&](ToolConfig& config) { config.github_ssh_key = key; }));
  // Reached only after a successful save, so a failed one keeps the evidence of the key that is
  // still selected.
  forget_github_ssh_capabilities();
  return {};
}

}  // namespace

std::expected<OnboardingState, std::string> generate_setup_ssh_key() {
  std::lock_guard setup(setup_lock());
  fs::path ssh_folder = VM_TRY(ssh_directory_path());
  // Creation comes before selection, so a failed creation leaves the previous selection in place.
  fs::path key = VM_TRY(create_app_ssh_key(app_ssh_key_folder(ssh_folder)));
  VM_TRY(store_selection(key.native()));
  return build_onboarding_state();
}

std::expected<OnboardingState, std::string> select_setup_ssh_key(std::string_view path) {
  std::lock_guard setup(setup_lock());
  std::string trimmed(trim_unicode_space(path));
  if (trimmed.empty()) {
    VM_TRY(store_selection(std::nullopt));
  } else {
    VM_TRY(validate_ssh_private_key_file(trimmed));
    VM_TRY(store_selection(trimmed));
  }
  return build_onboarding_state();
}

std::expected<OnboardingState, std::string> remove_setup_ssh_key() {
  std::lock_guard setup(setup_lock());
  fs::path ssh_folder = VM_TRY(ssh_directory_path());
  auto [private_key, public_key] = VM_TRY(app_ssh_key_files(ssh_folder));
  std::optional<std::string> selected;
  {
    // The selection is copied out so that the settings lock is not held during the save and the
    // file removal; setup_lock still keeps other key changes out.
    auto locked = VM_TRY(lock_tool_config());
    selected = locked.store->config.github_ssh_key;
  }
  if (selected && same_path_text(*selected, private_key)) {
    VM_TRY(store_selection(std::nullopt));
  } else {
    // The selection stays, but the evidence is dropped here too, as store_selection does in the
    // other branch.
    forget_github_ssh_capabilities();
  }
  // Only once the selection no longer points at them.
  for (const fs::path& file : {private_key, public_key}) {
    // A file already gone counts as removed, so half a key pair can be cleaned up. Another error
    // stops at once: if the private key cannot be removed, the public one is not tried.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected("Could not remove " + text::to_utf8_lossy(file.native()) + ": " +
                             os_error_text(errno));
    }
  }
  return build_onboarding_state();
}

std::expected<SshCheckResult, std::string> check_setup_ssh() {
  return check_github_ssh_access([](const SshCheckEvidence& evidence) {
    record_tool_capability("git", evidence.git_path, evidence.capability, evidence.status,
                           evidence.sentence);
  });
}

}  // namespace vellumark
