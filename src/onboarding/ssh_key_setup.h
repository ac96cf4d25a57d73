#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "git_command/ssh/github_ssh_check.h"
#include "onboarding/onboarding_state.h"

namespace vellumark {

// The SSH key setup behind the settings: each change holds setup_lock for its whole work,
// saves the selection so that memory and "onboarding.json" agree (a failed save keeps the
// previous one in both), forgets the GitHub SSH evidence once saved, and answers with the
// state after it.

// Creates the application's key and selects it.
std::expected<OnboardingState, std::string> generate_setup_ssh_key();
// Selects the private key at the path (trimmed), once validated; a blank path selects none, so
// that the user's own SSH setup applies.
std::expected<OnboardingState, std::string> select_setup_ssh_key(std::string_view path);
// Deletes the application's key files, unselecting that key first when it is the selection.
std::expected<OnboardingState, std::string> remove_setup_ssh_key();
// The GitHub SSH access check, its evidence recorded.
std::expected<SshCheckResult, std::string> check_setup_ssh();

}  // namespace vellumark
