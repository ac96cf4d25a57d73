/*
 * Sorts the outcome of a gh attempt into supported, unsupported or unverified and records that
 * with the rule's sentence; the failure text itself is not recorded.
 */
#include "hosting/gh_evidence.h"

#include <algorithm>

#include "tool_compatibility/capability_evidence.h"

namespace vellumark::hosting {

void record_gh_outcome(const std::string& gh, const GhEvidenceRule& rule,
                       const std::string* failure) {
  if (failure == nullptr) {
    record_tool_capability("gh", gh, rule.capability, "supported", std::string(rule.supported));
    return;
  }
  // The search is case-sensitive; "does not support" is found in the message
  // classify_gh_workflow_failure gives for an unknown flag.
  bool unusable = std::ranges::any_of(rule.unsupported_words, [&](std::string_view word) {
    return failure->find(word) != std::string::npos;
  });
  if (unusable) {
    record_tool_capability("gh", gh, rule.capability, "unsupported", std::string(rule.unsupported));
  } else {
    record_tool_capability("gh", gh, rule.capability, "unverified", std::string(rule.unverified));
  }
}

}  // namespace vellumark::hosting
