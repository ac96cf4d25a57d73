#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// One piece of evidence of what a tool can do, for one executable of it.
struct ToolCapabilityRecord {
  std::string tool;
  std::string executable;
  std::string capability;
  // "supported", "unsupported" or "unverified" (any other status is stored as "unverified").
  std::string status;
  std::string evidence;

  bool operator==(const ToolCapabilityRecord&) const = default;
};

// Stores the evidence for (tool, executable, capability) in the process-wide store, replacing
// what it held for them.
void record_tool_capability(std::string_view tool, std::string_view executable,
                            std::string_view capability, std::string_view status,
                            std::string_view evidence);

// Forgets the GitHub SSH rows (git_github_ssh, git_github_ssh_system_identity) of every tool
// and executable: they describe the SSH key selection, which has changed.
void clear_tool_capability_records();

// What the store holds, in the order the rows were first recorded.
std::vector<ToolCapabilityRecord> tool_capability_records();

}  // namespace vellumark
