/*
 * Turns a configured program location or a bare name into the path of an executable, or nothing.
 * The agent and gh lookups both end in resolve_tool_executable, except where a configured gh path
 * is checked directly.
 */
#include "tool_compatibility/executable_lookup.h"

#include "configuration/tool_config.h"
#include "git_command/tool_search_path.h"
#include "text/unicode_space.h"

namespace vellumark {

std::optional<std::string> resolve_tool_executable(std::string_view configured,
                                                   std::string_view name) {
  std::string_view trimmed = trim_unicode_space(configured);
  std::string_view candidate = trimmed.empty() ? name : trimmed;
  if (candidate.empty()) return std::nullopt;
  if (candidate.find('/') != std::string_view::npos) {
    std::string path(candidate);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  // A name without a slash, configured or default, is searched for: "codex-beta" goes through the
  // path folders, "./codex-beta" does not.
  return find_executable_on_path(candidate, tool_search_path());
}

std::optional<std::string> enabled_agent_executable(
    const contract::AgentProviderDetectionSettings& agent, std::string_view name) {
  if (!agent.enabled) return std::nullopt;
  return resolve_tool_executable(agent.executable_path, name);
}

std::optional<std::string> locate_gh_executable() {
  std::optional<std::string> configured = configured_gh_path();
  if (configured) {
    if (is_executable_file(*configured)) return configured;
    return std::nullopt;
  }
  return resolve_tool_executable("", "gh");
}

}  // namespace vellumark
