/*
 * Keeps one table of enum names and their variants and serves it whole, by position or by name, so
 * the order of the rows is as binding as the names in them.
 */
#include "records/argument_enums.h"

#include <algorithm>

namespace vellumark::records {
namespace {

// In the order of ArgumentEnum.
const std::vector<EnumSpec>& registry() {
  // Built on the first call and not changed afterwards, so the spans, references and pointers
  // handed out below stay valid while the program runs.
  static const std::vector<EnumSpec> enums = {
      {"PatchWhitespace", {"show", "ignoreChanges", "ignoreAll"}},
      {"WorkingTreeHunkAction", {"stage", "unstage", "discard"}},
      {"ConflictResolutionChoice", {"current", "incoming", "custom"}},
      {"RepositoryState",
       {"clean", "conflict", "merge", "rebase", "cherryPick", "revert", "bisect"}},
      {"OperationRecoveryAction", {"continue", "skip", "abort"}},
      {"BranchCheckoutMode", {"checkout", "trackRemote", "fastForward", "resetToRemote"}},
      {"ResetMode", {"soft", "mixed", "hard"}},
      {"MergeMode",
       {"default", "intoWorkingTree", "noFastForward", "rebaseAndMerge", "squashMerge"}},
      {"CommitReorderPlacement", {"before", "after"}},
      {"InteractiveRebaseAction", {"fixup", "edit"}},
      {"InteractiveRebaseTodoAction", {"pick", "reword", "edit", "squash", "fixup", "drop"}},
      {"PushMode", {"normal", "forceWithLease"}},
      {"PushTagMode", {"recent"}},
      {"FetchTagMode", {"normal", "all", "none"}},
      {"AgentKind", {"claude", "codex"}},
  };
  return enums;
}

}  // namespace

std::span<const EnumSpec> argument_enums() { return registry(); }

// The enumerator's number is the row number, counted from 0, so 3 gives RepositoryState. It is not
// range-checked, and a row put in the middle shifts the later ones.
const EnumSpec& argument_enum(ArgumentEnum which) {
  return registry()[static_cast<std::size_t>(which)];
}

const EnumSpec* find_argument_enum(std::string_view name) {
  const auto& enums = registry();
  auto found = std::find_if(enums.begin(), enums.end(),
                            [&](const EnumSpec& spec) { return spec.name == name; });
  return found == enums.end() ? nullptr : &*found;
}

}  // namespace vellumark::records
