/*
 * Carries out the user-requested compatibility checks and turns each outcome into a recorded
 * status with an evidence sentence. Each check finds the executable, runs its probe, records one
 * row under the tool, path and capability id, and then builds the full report, in that order, so
 * that the report is queried after the new row is stored. Claude and Codex share one routine and
 * differ in the probe and classifier passed to it; the GitHub CLI has its own path because its
 * probe already returns a verdict.
 */
#include "tool_compatibility/compatibility_probes.h"

#include <fmt/format.h>

#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark {
namespace {

// Case-sensitive, so the phrases searched for below must match the probes' messages exactly.
bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

}  // namespace

// One instance for the whole process, created on first use. It is returned by reference, so a
// changed limit stays in force for later probes until it is set back.
ProbeLimits& probe_limits() {
  static ProbeLimits limits;
  return limits;
}

std::expected<std::vector<ToolCompatibility>, std::string> probe_gh_compatibility(
    const contract::AgentDetectionSettings& settings) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected("GitHub CLI was not found.");
  GhProbeOutcome outcome = probe_gh_auth(*gh);
  // The variant separates a conclusion from a check that could not be carried out. The latter is
  // still recorded, as unverified with the reason as its evidence, and the caller gets a report
  // rather than an error.
  if (auto* verdict = std::get_if<GhProbeVerdict>(&outcome)) {
    record_tool_capability("gh", *gh, "gh_auth_status", capability_support_name(verdict->status),
                           std::move(verdict->sentence));
  } else {
    record_tool_capability("gh", *gh, "gh_auth_status", "unverified",
                           std::move(std::get<std::string>(outcome)));
  }
  return query_tool_compatibility_report(settings);
}

namespace {

// The verdict on one agent check: a status and the evidence sentence.
struct AgentVerdict {
  // A view, not a copy, so it has to point at text that outlives the verdict; the classifiers use
  // string literals.
  std::string_view status;
  std::string evidence;
};

// The agent checks' common road: off or not found stops before anything is recorded;
// otherwise the check runs, its outcome is recorded and the report answers.
std::expected<std::vector<ToolCompatibility>, std::string> check_agent(
    const contract::AgentDetectionSettings& settings,
    const contract::AgentProviderDetectionSettings& agent, std::string_view tool,
    std::string_view label, std::string_view capability,
    std::expected<void, std::string> (*probe)(const std::string&),
    AgentVerdict (*classify)(const std::expected<void, std::string>&)) {
  // Tested before the lookup, so a disabled agent is neither searched for nor started.
  if (!agent.enabled)
    return std::unexpected(fmt::format("{} detection is disabled in Settings.", label));
  auto executable = resolve_tool_executable(agent.executable_path, tool);
  if (!executable) return std::unexpected(fmt::format("{} executable was not found.", label));
  // A failed probe is not an error of this function: classify turns its text into a status, and
  // the report is returned as usual.
  AgentVerdict verdict = classify(probe(*executable));
  record_tool_capability(tool, *executable, capability, verdict.status,
                         std::move(verdict.evidence));
  return query_tool_compatibility_report(settings);
}

// Sorts by phrases in the error text. "Claude Code did not return both a session ID and a
// successful result." becomes unsupported, while "Claude Code check timed out." matches nothing
// and stays unverified.
AgentVerdict claude_verdict(const std::expected<void, std::string>& checked) {
  if (checked) {
    return {"supported",
            "A temporary Haiku session returned the expected stream-json startup and result "
            "events."};
  }
  const std::string& error = checked.error();
  // A refused option says something about this check's command line, not about the stream format,
  // so it does not count as incompatibility.
  if (contains(error, "unknown option") || contains(error, "unrecognized option")) {
    return {"unverified", fmt::format("The installed CLI rejected a check option: {}", error)};
  }
  if (contains(error, "invalid stream-json") || contains(error, "did not return both")) {
    return {"unsupported",
            fmt::format("The stream-json check returned an incompatible response: {}", error)};
  }
  return {"unverified", fmt::format("Temporary session check failed: {}", error)};
}

AgentVerdict codex_verdict(const std::expected<void, std::string>& checked) {
  if (checked) {
    return {"supported",
            "App-server initialization succeeded. A conversation and model access have not been "
            "checked."};
  }
  const std::string& error = checked.error();
  // These are the JSON-RPC codes for method not found and invalid params: the server answered but
  // does not accept this initialize request. Other failures, such as a timeout, prove nothing
  // about compatibility.
  if (contains(error, "-32601") || contains(error, "-32602")) {
    return {"unsupported", fmt::format("App-server initialization failed: {}", error)};
  }
  return {"unverified", fmt::format("App-server check failed: {}", error)};
}

}  // namespace

std::expected<std::vector<ToolCompatibility>, std::string> probe_claude_compatibility(
    const contract::AgentDetectionSettings& settings) {
  return check_agent(settings, settings.claude, "claude", "Claude Code", "claude_handshake",
                     probe_claude_cli, claude_verdict);
}

std::expected<std::vector<ToolCompatibility>, std::string> probe_codex_compatibility(
    const contract::AgentDetectionSettings& settings) {
  return check_agent(settings, settings.codex, "codex", "Codex", "codex_handshake",
                     probe_codex_app_server, codex_verdict);
}

}  // namespace vellumark
