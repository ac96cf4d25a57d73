#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool_compatibility/capability_tables.h"

namespace vellumark {

// What real use showed about one capability of one executable at one version line.
struct CapabilityEvidence {
  std::string evidence;
  // The executable's version line when the record was made; none when it could not be read.
  std::optional<std::string> version;
  CapabilitySupport status = CapabilitySupport::unverified;
};

// One stored record with its key, for inspection.
struct ToolCapabilityRecord {
  std::string tool;
  std::string executable;
  std::string capability;
  // "supported", "unsupported" or "unverified".
  std::string status;
  std::string evidence;
  std::optional<std::string> version;
};

// How long the store's own version reads may take.
inline constexpr std::chrono::milliseconds kEvidenceVersionLimit{2'000};

// Stores the evidence for (tool, executable, capability) at the executable's current version
// line, replacing what was held for that key. "supported" and "unsupported" (exactly) keep their
// meaning; any other status text is stored as unverified. Best effort: never fails.
void record_tool_capability(std::string_view tool, std::string_view executable,
                            std::string_view capability, std::string_view status,
                            std::string evidence);

// The same for the git the runner starts, after an action it ran: best effort, so an action
// that has changed the repository never reports a failure because its evidence was not kept.
void record_git_capability(std::string_view capability, std::string_view status,
                           std::string evidence);

// False only when the capability is recorded unsupported for this executable at its current
// version line. Before the first record it answers at once, without running anything.
bool tool_capability_usable(std::string_view tool, std::string_view executable,
                            std::string_view capability);

// Refuses an agent session ("claude" or "codex") whose session protocol is recorded unsupported
// at the executable's current version line.
std::expected<void, std::string> ensure_agent_session_compatible(std::string_view tool,
                                                                 std::string_view executable);

// codex_session for "codex", claude_session for anything else.
void record_agent_session_capability(std::string_view tool, std::string_view executable,
                                     std::string_view status, std::string evidence);

// A failed exchange with the Codex app-server: unsupported for an unknown method or invalid
// parameters (-32601, -32602) or an invalid response, unverified otherwise.
void record_codex_session_failure(std::string_view executable, std::string_view context,
                                  std::string_view error);

// Basic repository access passed, for the git the version gate accepted (no child runs).
void record_repository_inspection_capability();

// Forgets the GitHub SSH rows of every tool and executable: the SSH key selection changed.
void forget_github_ssh_capabilities();

// Forgets the git the gate accepted, the porcelain v1 fall-back, the remembered version lines
// and all capability evidence: the tools may have changed under us. Callers advance the tool
// configuration generation first.
void reset_tool_detection();

// The record for the key that applies to `version` (both absent, or equal byte for byte); none
// before the first record, for an unusable store, or when nothing applies.
std::optional<CapabilityEvidence> applicable_capability_evidence(
    std::string_view tool, std::string_view executable, std::string_view capability,
    const std::optional<std::string>& version);

// What the store holds, in key order; empty before the first record or once unusable.
std::vector<ToolCapabilityRecord> tool_capability_records();

// Runs `work` under the store's lock, creating the store first; a throw from it leaves the store
// unusable for good, as a holder failing inside the lock would. For tests.
void run_inside_capability_store_lock(const std::function<void()>& work);

}  // namespace vellumark
