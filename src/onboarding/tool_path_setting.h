#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "onboarding/onboarding_state.h"

namespace vellumark {

// build_onboarding_state under setup_lock: waits for an SSH key change in progress.
std::expected<OnboardingState, std::string> load_onboarding_state();

// Saves the git or gh location the user chose (blank clears it) and answers the new state. The
// path must be the full path of an executable file. A new git also advances the tool
// configuration generation and resets tool detection, so the next git command checks it; a new
// gh needs neither, its lookup reads the setting every time.
std::expected<OnboardingState, std::string> set_setup_tool_path(std::string_view tool,
                                                                std::string_view path);

}  // namespace vellumark
