#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "records/argument_types.h"
#include "tool_compatibility/capability_tables.h"
#include "tool_compatibility/compatibility_report.h"

namespace vellumark {

// How long each check may run.
struct ProbeLimits {
  std::chrono::milliseconds gh{10'000};
  std::chrono::milliseconds claude{45'000};
  std::chrono::milliseconds codex_answer{6'000};
};
// The limits in force; tests shorten them.
ProbeLimits& probe_limits();

// What the GitHub CLI check concluded, or why it could not be carried out.
struct GhProbeVerdict {
  CapabilitySupport status;
  std::string sentence;
};
using GhProbeOutcome = std::variant<GhProbeVerdict, std::string>;

// Each runs its child once under its deadline on the calling thread and returns only once the
// child's whole process group has ended.
GhProbeOutcome probe_gh_auth(const std::string& executable);
std::expected<void, std::string> probe_claude_cli(const std::string& executable);
std::expected<void, std::string> probe_codex_app_server(const std::string& executable);

// The commands' work: find the executable, check it, record one evidence row and answer the
// whole report; an error text when the check could not start (tool off or not found).
std::expected<std::vector<ToolCompatibility>, std::string> probe_gh_compatibility(
    const contract::AgentDetectionSettings& settings);
std::expected<std::vector<ToolCompatibility>, std::string> probe_claude_compatibility(
    const contract::AgentDetectionSettings& settings);
std::expected<std::vector<ToolCompatibility>, std::string> probe_codex_compatibility(
    const contract::AgentDetectionSettings& settings);

// The first line of the Codex exchange: the initialize request, keys ascending, no "jsonrpc".
std::string codex_initialize_request();

}  // namespace vellumark
