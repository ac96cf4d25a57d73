/*
 * Answers the setup state and saves the git or gh path, checking the input before anything is
 * stored.
 */
#include "onboarding/tool_path_setting.h"

#include "configuration/tool_config.h"
#include "git_command/tool_search_path.h"
#include "text/unicode_space.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {

std::expected<OnboardingState, std::string> load_onboarding_state() {
  std::lock_guard setup(setup_lock());
  return build_onboarding_state();
}

std::expected<OnboardingState, std::string> set_setup_tool_path(std::string_view tool,
                                                                std::string_view path) {
  std::string_view trimmed = trim_unicode_space(path);
  std::optional<std::string> chosen;
  if (!trimmed.empty()) {
    chosen = std::string(trimmed);
    // The slash test comes first, so "bin/git" is refused without looking at the disk.
    if (chosen->front() != '/' || !is_executable_file(*chosen)) {
      return std::unexpected("Choose an existing executable using its full path");
    }
  }
  // The path is checked earlier, so a bad path is reported even for an unknown tool, and a
  // settings failure is reported ahead of the unsupported name.
  if (tool != "git" && tool != "gh") {
    if (auto locked = lock_tool_config(); !locked) return std::unexpected(locked.error());
    return std::unexpected("Unsupported tool");
  }
  auto saved = update_tool_config(
      [&](ToolConfig& config) { (tool == "git" ? config.git_path : config.gh_path) = chosen; });
  if (!saved) return std::unexpected(saved.error());
  if (tool == "git") {
    advance_tool_configuration_generation();
    reset_tool_detection();
  }
  // This call takes setup_lock itself, so the lock must not already be held here.
  return load_onboarding_state();
}

}  // namespace vellumark
