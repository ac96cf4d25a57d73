/*
 * Reports which external tools are installed and usable, either all together or through separate
 * probes for gh, Claude Code and Codex.
 */
#include "commands/tool_compatibility/tool_compatibility_commands.h"

#include "git_command/tool_search_path.h"
#include "tool_compatibility/compatibility_probes.h"
#include "tool_compatibility/executable_lookup.h"
#include "tool_compatibility/tool_compatibility_records.h"

namespace vellumark {
namespace {

using Report = std::expected<std::vector<ToolCompatibility>, std::string>;

std::expected<bool, std::string> github_cli_available(
    const CommandContext&, const contract::GithubCliAvailableArguments&) {
  // A missing gh is an ordinary answer of false, not an error, so callers must read the value
  // itself.
  return locate_gh_executable().has_value();
}

Report query_tool_compatibility(const CommandContext&,
                                const contract::QueryToolCompatibilityArguments& args) {
  // Without a refresh flag the earlier detection is kept. Both resets have to come before the
  // report, or it could still be built from what was detected earlier.
  if (args.refresh.value_or(false)) {
    advance_tool_configuration_generation();
    reset_tool_detection();
  }
  return query_tool_compatibility_report(args.settings);
}

}  // namespace

std::vector<CommandHandler> tool_compatibility_commands() {
  using namespace contract;
  // Texts ending in a colon leave room for a detail after them; the first one is a complete
  // sentence.
  return {
      command(github_cli_available, "Could not check for GitHub CLI."),
      command(query_tool_compatibility, "Could not inspect installed tools: "),
      command(probe_gh_compatibility, &ProbeGhCompatibilityArguments::settings)
          .answering_pool_failure_with("Could not check GitHub CLI: "),
      command(probe_claude_compatibility, &ProbeClaudeCompatibilityArguments::settings)
          .answering_pool_failure_with("Could not check Claude Code: "),
      command(probe_codex_compatibility, &ProbeCodexCompatibilityArguments::settings)
          .answering_pool_failure_with("Could not check Codex app-server: "),
  };
}

}  // namespace vellumark
