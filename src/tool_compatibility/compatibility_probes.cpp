#include "tool_compatibility/compatibility_probes.h"

#include <fmt/format.h>

#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark {
namespace {

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

}  // namespace

ProbeLimits& probe_limits() {
  static ProbeLimits limits;
  return limits;
}

std::expected<std::vector<ToolCompatibility>, std::string> probe_gh_compatibility(
    const contract::AgentDetectionSettings& settings) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected("GitHub CLI was not found.");
  GhProbeOutcome outcome = probe_gh_auth(*gh);
  if (auto* verdict = std::get_if<GhProbeVerdict>(&outcome)) {
    record_tool_capability("gh", *gh, "gh_auth_status", capability_support_name(verdict->status),
                           std::move(verdict->sentence));
  } else {
    record_tool_capability("gh", *gh, "gh_auth_status", "unverified",
                           std::move(std::get<std::string>(outcome)));
  }
  return query_tool_compatibility_report(settings);
}

std::expected<std::vector<ToolCompatibility>, std::string> probe_claude_compatibility(
    const contract::AgentDetectionSettings& settings) {
  if (!settings.claude.enabled) {
    return std::unexpected("Claude Code detection is disabled in Settings.");
  }
  auto claude = resolve_tool_executable(settings.claude.executable_path, "claude");
  if (!claude) return std::unexpected("Claude Code executable was not found.");
  auto checked = probe_claude_cli(*claude);
  std::string_view status = "supported";
  std::string evidence =
      "A temporary Haiku session returned the expected stream-json startup and result events.";
  if (!checked) {
    const std::string& error = checked.error();
    if (contains(error, "unknown option") || contains(error, "unrecognized option")) {
      status = "unverified";
      evidence = fmt::format("The installed CLI rejected a check option: {}", error);
    } else if (contains(error, "invalid stream-json") || contains(error, "did not return both")) {
      status = "unsupported";
      evidence = fmt::format("The stream-json check returned an incompatible response: {}", error);
    } else {
      status = "unverified";
      evidence = fmt::format("Temporary session check failed: {}", error);
    }
  }
  record_tool_capability("claude", *claude, "claude_handshake", status, std::move(evidence));
  return query_tool_compatibility_report(settings);
}

std::expected<std::vector<ToolCompatibility>, std::string> probe_codex_compatibility(
    const contract::AgentDetectionSettings& settings) {
  if (!settings.codex.enabled) return std::unexpected("Codex detection is disabled in Settings.");
  auto codex = resolve_tool_executable(settings.codex.executable_path, "codex");
  if (!codex) return std::unexpected("Codex executable was not found.");
  auto checked = probe_codex_app_server(*codex);
  std::string_view status = "supported";
  std::string evidence =
      "App-server initialization succeeded. A conversation and model access have not been "
      "checked.";
  if (!checked) {
    const std::string& error = checked.error();
    if (contains(error, "-32601") || contains(error, "-32602")) {
      status = "unsupported";
      evidence = fmt::format("App-server initialization failed: {}", error);
    } else {
      status = "unverified";
      evidence = fmt::format("App-server check failed: {}", error);
    }
  }
  record_tool_capability("codex", *codex, "codex_handshake", status, std::move(evidence));
  return query_tool_compatibility_report(settings);
}

}  // namespace vellumark
