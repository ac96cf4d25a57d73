#pragma once

// The plans of the interactive rebase actions and of the interactive rebase todo, described
// once for the one writer and the interface's types.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history_actions/commit_action_records.h"
#include "records/argument_types.h"
#include "records/record_fields.h"

namespace vellumark {

// A fixup of the selected commits into the commit before each, or a stop at one commit.
struct InteractiveRebaseActionPlan {
  contract::InteractiveRebaseAction action{};
  std::vector<std::string> selected;  // full ids, each once, in ascending byte order
  std::string head;
  std::string base;                    // the only parent of the first replayed commit
  std::vector<PlannedCommit> commits;  // the replayed commits, oldest first, HEAD last
  std::vector<std::string> dirty_paths;
};

// A branch point the todo can start from.
struct RebaseBaseCandidate {
  std::string name;  // the branch's short name, or "Selected base"
  std::string commit;
  std::uint64_t commit_count = 0;  // commits reachable from HEAD and not from the branch point
  bool operator==(const RebaseBaseCandidate&) const = default;
};

struct InteractiveRebaseTodoPlan {
  std::string head;
  std::string base;
  std::vector<RebaseBaseCandidate> base_candidates;  // in the order offered
  std::vector<PlannedCommit> commits;                // oldest first
  std::vector<std::string> dirty_paths;
};

}  // namespace vellumark

// Beside the enum, where the record writer looks for it.
namespace vellumark::contract {

constexpr std::string_view interactive_rebase_action_text(InteractiveRebaseAction action) {
  return action == InteractiveRebaseAction::Fixup ? "fixup" : "edit";
}

constexpr auto enum_description(records::Tag<InteractiveRebaseAction>) {
  using enum InteractiveRebaseAction;
  return records::describe_enum("InteractiveRebaseAction", interactive_rebase_action_text, Fixup,
                                Edit);
}

}  // namespace vellumark::contract

namespace vellumark {

constexpr auto record_description(records::Tag<InteractiveRebaseActionPlan>) {
  using P = InteractiveRebaseActionPlan;
  return records::describe<P>(
      "InteractiveRebaseActionPlan", records::constant("contractVersion", 1),
      records::field("action", &P::action), records::field("selected", &P::selected),
      records::field("head", &P::head), records::field("base", &P::base),
      records::field("commits", &P::commits), records::field("dirtyPaths", &P::dirty_paths));
}

constexpr auto record_description(records::Tag<RebaseBaseCandidate>) {
  using C = RebaseBaseCandidate;
  return records::describe<C>("RebaseBaseCandidate", records::field("name", &C::name),
                              records::field("commit", &C::commit),
                              records::field("commitCount", &C::commit_count));
}

constexpr auto record_description(records::Tag<InteractiveRebaseTodoPlan>) {
  using P = InteractiveRebaseTodoPlan;
  return records::describe<P>("InteractiveRebaseTodoPlan", records::constant("contractVersion", 1),
                              records::field("head", &P::head), records::field("base", &P::base),
                              records::field("baseCandidates", &P::base_candidates),
                              records::field("commits", &P::commits),
                              records::field("dirtyPaths", &P::dirty_paths));
}

}  // namespace vellumark
