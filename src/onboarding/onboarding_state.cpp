/*
 * Builds a snapshot for the setup screens in two stages: the settings are copied under their lock,
 * then the SSH folder is examined without it. Paths are converted to UTF-8 only for display, while
 * comparison and validation use the stored text.
 */
#include "onboarding/onboarding_state.h"

#include <sys/stat.h>

#include "configuration/tool_config.h"
#include "git_command/git_executable.h"
#include "git_command/ssh/key_file_reads.h"
#include "git_command/ssh/ssh_folders.h"
#include "git_command/ssh/ssh_key_validation.h"
#include "platform/process_environment.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// Because lstat does not follow links, a dangling symbolic link counts as existing; any lstat
// failure counts as absent.
bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> shown(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return text::to_utf8_lossy(*path);
}

}  // namespace

std::mutex& setup_lock() {
  static std::mutex lock;
  return lock;
}

std::expected<OnboardingState, std::string> build_onboarding_state() {
  ToolConfig config;
  OnboardingState state;
  {
    // Both values are read under one lock so that they belong together; the block ends before the
    // slower file checks.
    auto locked = lock_tool_config();
    if (!locked) return std::unexpected(locked.error());
    config = locked->store->config;
    state.first_run_eligible = locked->store->first_run_eligible;
  }
  auto ssh_folder = ssh_directory_path();
  if (!ssh_folder) return std::unexpected(ssh_folder.error());

  state.ssh_config_present = names_existing_file(*ssh_folder / "config");
  std::optional<std::string> agent = platform::process_environment_value("SSH_AUTH_SOCK");
  // A non-empty variable is enough; the agent itself is not contacted.
  state.system_ssh_configured = state.ssh_config_present || (agent && !agent->empty());
  for (const char* identity :
       {"id_ed25519", "id_ecdsa", "id_rsa", "id_ed25519_sk", "id_ecdsa_sk"}) {
    // Identity files are looked for only while nothing else has settled the answer, and the first
    // one found ends the search.
    if (state.system_ssh_configured) break;
    state.system_ssh_configured = names_existing_file(*ssh_folder / identity);
  }
  state.git_path = shown(config.git_path);
  state.gh_path = shown(config.gh_path);

  fs::path app_key = app_ssh_key_path(*ssh_folder);
  if (config.github_ssh_key) {
    state.github_ssh_key = shown(config.github_ssh_key);
    state.github_ssh_key_is_app_owned = same_path_text(*config.github_ssh_key, app_key);
    // A key that fails validation does not fail the whole state: its path is still shown and the
    // public key stays empty.
    if (auto key = validate_ssh_private_key_file(*config.github_ssh_key)) {
      state.github_public_key = *key;
    }
  }
  if (entry_exists(app_key) || entry_exists(ssh_public_key_path(app_key))) {
    state.github_app_owned_ssh_key_path = text::to_utf8_lossy(app_key.native());
  }
  return state;
}

}  // namespace vellumark
