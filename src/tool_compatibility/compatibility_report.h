#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/argument_types.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/capability_tables.h"

namespace vellumark {

enum class ToolStatus { disabled, missing, detected, version_unavailable };
std::string_view tool_status_name(ToolStatus status);

struct ToolCapability {
  std::string id;
  std::string label;
  CapabilitySupport status = CapabilitySupport::unverified;
  std::string detail;
};

// What was found of one tool, with a verdict for every row of its capability table.
struct ToolCompatibility {
  std::string tool;
  std::string label;
  ToolStatus status = ToolStatus::missing;
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::string message;
  std::vector<ToolCapability> capabilities;
};

// How long the report's version reads may take.
inline constexpr std::chrono::milliseconds kGitReportVersionLimit{10'000};
inline constexpr std::chrono::milliseconds kToolReportVersionLimit{2'000};

// Git, Claude Code, Codex and the GitHub CLI as they are now: their executables, a fresh version
// read of each and the evidence recorded for them so far. Never fails; blocks on the reads.
std::vector<ToolCompatibility> query_tool_compatibility_report(
    const contract::AgentDetectionSettings& settings);

// One tool's record.
ToolCompatibility build_tool_compatibility(std::string_view tool, std::string_view label,
                                           bool enabled, const std::optional<std::string>& path,
                                           std::span<const CapabilitySpec> table);

struct CapabilityVerdict {
  CapabilitySupport status;
  std::string detail;
};
// The first rule that matches: off, missing, evidence (rows decided by it), no version, too old,
// a known incompatible range, not yet checked, available.
CapabilityVerdict evaluate_capability_status(const CapabilitySpec& row, bool enabled, bool found,
                                             const std::optional<ToolVersion>& version,
                                             const std::optional<CapabilityEvidence>& evidence);

// The detail of an evidence-decided row that nothing has verified yet.
std::string_view pending_capability_detail(std::string_view id);

}  // namespace vellumark
