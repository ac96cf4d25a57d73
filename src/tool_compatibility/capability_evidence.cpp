#include "tool_compatibility/capability_evidence.h"

#include <algorithm>
#include <mutex>

namespace vellumark {
namespace {

struct EvidenceStore {
  std::mutex lock;
  std::vector<ToolCapabilityRecord> records;
};

EvidenceStore& store() {
  static EvidenceStore evidence;
  return evidence;
}

std::string known_status(std::string_view status) {
  if (status == "supported" || status == "unsupported") return std::string(status);
  return "unverified";
}

}  // namespace

void record_tool_capability(std::string_view tool, std::string_view executable,
                            std::string_view capability, std::string_view status,
                            std::string_view evidence) {
  ToolCapabilityRecord record{std::string(tool), std::string(executable), std::string(capability),
                              known_status(status), std::string(evidence)};
  EvidenceStore& evidence_store = store();
  std::lock_guard guard(evidence_store.lock);
  auto same_row = [&](const ToolCapabilityRecord& held) {
    return held.tool == record.tool && held.executable == record.executable &&
           held.capability == record.capability;
  };
  auto held = std::ranges::find_if(evidence_store.records, same_row);
  if (held != evidence_store.records.end()) {
    *held = std::move(record);
  } else {
    evidence_store.records.push_back(std::move(record));
  }
}

void clear_tool_capability_records() {
  EvidenceStore& evidence_store = store();
  std::lock_guard guard(evidence_store.lock);
  std::erase_if(evidence_store.records, [](const ToolCapabilityRecord& held) {
    return held.capability == "git_github_ssh" ||
           held.capability == "git_github_ssh_system_identity";
  });
}

std::vector<ToolCapabilityRecord> tool_capability_records() {
  EvidenceStore& evidence_store = store();
  std::lock_guard guard(evidence_store.lock);
  return evidence_store.records;
}

}  // namespace vellumark
