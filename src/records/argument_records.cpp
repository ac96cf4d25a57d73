/*
 * Looks up, by exact record name, how many elements a record has when it is sent as an array;
 * argument_signature.cpp uses the count to check such arrays.
 */
#include "records/argument_records.h"

#include <array>
#include <utility>

namespace vellumark::records {

std::optional<std::size_t> argument_record_member_count(std::string_view record_name) {
  // The 17 has to match the rows: a surplus row does not compile, and a missing one leaves an
  // entry with an empty name and the count 0.
  static constexpr std::array<std::pair<std::string_view, std::size_t>, 17> kCounts = {{
      {"WorkingTreePatchLineSelection", 4},
      {"WorkingTreeEditableLineSelection", 2},
      {"WorkingTreeMoveTargetLine", 1},
      {"BranchUpstreamResetPlan", 8},
      {"StackPushPlan", 7},
      {"StackPushBranch", 3},
      {"TagsOnCommitPlan", 3},
      {"TagPushTarget", 2},
      {"TagReconciliationPlan", 4},
      {"ChangedTag", 3},
      {"InteractiveRebaseTodoItem", 3},
      {"AgentDetectionSettings", 2},
      {"AgentProviderDetectionSettings", 2},
      {"CodexTurnOptions", 6},
      {"CodexSkillSelection", 2},
      {"PullRequestCreationInput", 5},
      {"HostingPrComparisonRequest", 4},
  }};
  for (const auto& [name, count] : kCounts) {
    if (name == record_name) return count;
  }
  return std::nullopt;
}

}  // namespace vellumark::records
