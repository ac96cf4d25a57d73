#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>

namespace vellumark {

// What the setup screens show of the tool settings and the machine's SSH setup for GitHub,
// computed afresh on every request.
struct OnboardingState {
  bool first_run_eligible = false;
  std::optional<std::string> git_path;
  std::optional<std::string> gh_path;
  bool ssh_config_present = false;
  bool system_ssh_configured = false;
  std::optional<std::string> github_ssh_key;
  bool github_ssh_key_is_app_owned = false;
  std::optional<std::string> github_public_key;
  std::optional<std::string> github_app_owned_ssh_key_path;
};

// Serialises the SSH key changes with one another and with building the state, so a reply
// never shows a half-made change. Taken before the tool settings' lock.
std::mutex& setup_lock();

// The state as it is now; called with setup_lock held. Fails with the tool settings' texts or
// "Your home directory is unavailable".
std::expected<OnboardingState, std::string> build_onboarding_state();

}  // namespace vellumark
