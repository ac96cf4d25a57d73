/*
 * Builds the compatibility report: for each external tool its path, version and state, plus one
 * verdict per table entry. For a tool, the version text is read and parsed first, then each entry
 * is joined with its stored evidence and put through a fixed chain of rules. The verdict carries
 * both a status and the sentence shown with it. Nothing is cached here, so each query looks up the
 * tools and reads their versions again.
 */
#include "tool_compatibility/compatibility_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "git_command/git_environment.h"
#include "git_command/porcelain_fallback.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark {
namespace {

// Serves both as the tool's message and as the detail of each of its rows, which keeps the two
// texts the same.
constexpr std::string_view kNotFound = "Executable was not found.";
constexpr std::string_view kDisabledInSettings = "Disabled in Settings.";
// The last resort of pending_capability_detail, for ids that have no entry below and no "git_"
// prefix.
constexpr std::string_view kSessionPending =
    "Session compatibility not yet checked. Start a session to verify it.";

// Keys must equal the ids in the capability tables. The size is written out: an entry beyond 21
// does not compile without raising it, and too large a size would leave pairs with empty keys at
// the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kPendingDetails{{
    {"git_repository_inspection", "Open a repository to verify basic Git access."},
    {"claude_handshake",
     "Temporary session not yet checked. Use Check Claude handshake to verify it."},
    {"codex_handshake",
     "Handshake not yet checked. Use Check Codex handshake to verify initialization."},
    {"gh_auth_status",
     "Authentication status not yet checked. Use Check GitHub CLI authentication to verify it."},
    {"gh_api_json",
     "GitHub API response compatibility not yet checked. Load Actions or pull requests to verify "
     "it."},
    {"gh_pr_files",
     "Pull request files not yet checked. Expand Changed files in a pull request's details to "
     "verify them."},
    {"gh_pr_create",
     "Pull request creation not yet checked. It is verified when GitHub accepts a creation "
     "request and its identity is validated."},
    {"gh_pr_creation_options",
     "Pull request options not yet checked. Open the creation form to verify them."},
    {"gh_pr_details",
     "Pull request details not yet checked. Open a pull request detail panel to verify them."},
    {"gh_pr_linked_issues",
     "Linked issues not yet checked. Expand a pull request's linked issues to verify them."},
    {"gh_pr_comparison_graphql",
     "GitHub pull request comparison compatibility not yet checked. View a page of pull requests "
     "to verify it."},
    {"gh_global_pr_search_graphql",
     "GitHub global pull request response compatibility not yet checked. Open the pull request "
     "inbox to verify it."},
    {"gh_repository_pr_search_graphql",
     "GitHub repository pull request response compatibility not yet checked. Open a repository's "
     "pull request view to verify it."},
    {"gh_workflow_rerun",
     "Workflow rerun not yet checked. It is verified when GitHub accepts a rerun."},
    {"gh_workflow_rerun_failed",
     "Workflow rerun not yet checked. It is verified when GitHub accepts a rerun."},
    {"gh_workflow_cancel",
     "Workflow cancellation not yet checked. It is verified when GitHub accepts a cancellation."},
    {"gh_workflow_dispatch",
     "Workflow dispatch not yet checked. It is verified when GitHub accepts a run."},
    {"gh_workflow_definition",
     "Workflow definition compatibility not yet checked. Open a workflow's Run dialog to verify "
     "it."},
    {"gh_workflow_environments",
     "Environment names not yet checked. Open a workflow with an environment input to verify "
     "them."},
    {"gh_workflow_run_details",
     "Workflow run details not yet checked. Open an Actions run to verify it."},
    {"gh_workflow_job_log", "Workflow job logs not yet checked. Load a job log to verify it."},
}};

// Takes the path from the base git command, so the report describes the git that command would
// start. If the command cannot be built, the empty result makes git appear as missing.
std::optional<std::string> git_executable_for_report() {
  auto command = git_base_command();
  if (!command) return std::nullopt;
  return command->program().string();
}

}  // namespace

// The switch has no default, so the return after it serves only values outside the enumeration.
std::string_view tool_status_name(ToolStatus status) {
  switch (status) {
    case ToolStatus::disabled:
      return "disabled";
    case ToolStatus::missing:
      return "missing";
    case ToolStatus::detected:
      return "detected";
    case ToolStatus::version_unavailable:
      return "version_unavailable";
  }
  return "missing";
}

// An exact entry wins over the prefix rule: "git_repository_inspection" gets its own hint,
// "git_squash_autostash" the general git one, and "claude_session" the session text.
std::string_view pending_capability_detail(std::string_view id) {
  // The projection compares only the first half of each pair, the id.
  auto named =
      std::ranges::find(kPendingDetails, id, &std::pair<std::string_view, std::string_view>::first);
  if (named != kPendingDetails.end()) return named->second;
  if (id.starts_with("git_"))
    return "Not checked yet. Using this feature verifies its compatibility.";
  return kSessionPending;
}

// The first matching rule decides, so the order carries meaning: tool state, then evidence, then
// version, then the default. For example, git 2.16.5 with "git_worktree_list" passes the first
// three tests, has a version, falls below 2.17.0 and ends as unsupported.
CapabilityVerdict evaluate_capability_status(const CapabilitySpec& row, bool enabled, bool found,
                                             const std::optional<ToolVersion>& version,
                                             const std::optional<CapabilityEvidence>& evidence) {
  if (!enabled) return {CapabilitySupport::disabled, "Tool detection is disabled."};
  if (!found) return {CapabilitySupport::missing, std::string(kNotFound)};
  // Placed before the version rules, so a recorded outcome stands even if the version is unknown
  // or below the minimum. Rows with evidence_decides false ignore evidence altogether.
  if (row.evidence_decides && evidence) return {evidence->status, evidence->evidence};
  // The comparisons below dereference the version, so an absent one has to leave here.
  if (!version) {
    return {CapabilitySupport::unverified, "The executable version could not be verified."};
  }
  if (row.minimum && *version < *row.minimum) {
    return {CapabilitySupport::unsupported,
            fmt::format("Requires version {}.{}.{} or newer.", row.minimum->major,
                        row.minimum->minor, row.minimum->patch)};
  }
  // Ranges are half-open: one from 1.2.0 to 1.4.0 matches 1.2.0 and 1.3.9 but not 1.4.0, so the
  // first fixed release can be written as the end.
  for (const VersionRange& range : row.incompatible) {
    if (*version >= range.start && *version < range.end) {
      return {CapabilitySupport::unsupported,
              "This installed version is known to be incompatible."};
    }
  }
  // A suitable version alone does not make such a row supported; it stays unverified, with a hint
  // on how to verify it.
  if (row.evidence_decides) {
    return {CapabilitySupport::unverified, std::string(pending_capability_detail(row.id))};
  }
  // The row remains supported while the fallback is active, because workspace status still works;
  // only the sentence changes. The minimum version has already been checked by this point.
  if (row.id == "git_status_porcelain_v2" && porcelain_v1_fallback_active()) {
    return {CapabilitySupport::supported, "Using the porcelain v1 fallback for workspace status."};
  }
  return {CapabilitySupport::supported, "Available in this tool version."};
}

// A missing path means not found. The state of the tool as a whole is settled first, because the
// rows depend on the parsed version and on the version text.
ToolCompatibility build_tool_compatibility(std::string_view tool, std::string_view label,
                                           bool enabled, const std::optional<std::string>& path,
                                           std::span<const CapabilitySpec> table) {
  // Starts out as missing, so a tool that is enabled but has no path needs no branch of its own.
  ToolCompatibility report{std::string(tool),
                           std::string(label),
                           ToolStatus::missing,
                           {},
                           {},
                           std::string(kNotFound),
                           {}};
  std::optional<ToolVersion> parsed;
  if (!enabled) {
    report.status = ToolStatus::disabled;
    report.message = kDisabledInSettings;
  }
  // Set whenever a path was passed in, whatever the state, so a tool whose version cannot be read
  // still shows where it is.
  if (path) report.path = *path;
  // A disabled tool shows nothing of its version, so it is not read.
  if (path && enabled) {
    // Git has a time limit separate from the one used for the other tools.
    auto line =
        read_tool_version(*path, tool == "git" ? kGitReportVersionLimit : kToolReportVersionLimit);
    if (line) {
      report.status = ToolStatus::detected;
      report.message = "Executable detected.";
      report.version = *line;
      // Parsing may fail although a line was read. The tool then counts as detected, but rows
      // without deciding evidence come out as unverified.
      parsed = parse_tool_version(*line);
    } else {
      // The version text stays empty and nothing is parsed, yet the rows are still evaluated
      // below.
      report.status = ToolStatus::version_unavailable;
      report.message = line.error();
    }
  }
  for (const CapabilitySpec& row : table) {
    std::optional<CapabilityEvidence> evidence;
    // Evidence is tied to an executable, so there is no lookup without a path. The version text
    // goes along as well, and is empty if none could be read.
    if (path) evidence = applicable_capability_evidence(tool, *path, row.id, report.version);
    CapabilityVerdict verdict =
        evaluate_capability_status(row, enabled, path.has_value(), parsed, evidence);
    // Id and label are copied into owned strings, so the report does not depend on the table's
    // views.
    report.capabilities.push_back(
        {std::string(row.id), std::string(row.label), verdict.status, std::move(verdict.detail)});
  }
  return report;
}

// Git and the GitHub CLI are passed as enabled unconditionally, so they can be missing but not
// disabled. The two agents follow their settings. The order of the calls is the order of the
// report.
std::vector<ToolCompatibility> query_tool_compatibility_report(
    const contract::AgentDetectionSettings& settings) {
  std::vector<ToolCompatibility> report;
  report.push_back(build_tool_compatibility("git", "Git", true, git_executable_for_report(),
                                            git_capabilities()));
  report.push_back(build_tool_compatibility("claude", "Claude Code", settings.claude.enabled,
                                            enabled_agent_executable(settings.claude, "claude"),
                                            claude_capabilities()));
  report.push_back(build_tool_compatibility("codex", "Codex", settings.codex.enabled,
                                            enabled_agent_executable(settings.codex, "codex"),
                                            codex_capabilities()));
  report.push_back(build_tool_compatibility("gh", "GitHub CLI (`gh`)", true, locate_gh_executable(),
                                            gh_capabilities()));
  return report;
}

}  // namespace vellumark
