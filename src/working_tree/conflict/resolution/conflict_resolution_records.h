/*
 * Describes one conflicted file as a plain state record and maps that record, its regions and its
 * status to named fields. Each description is constexpr and pairs a camelCase key with a member
 * pointer, so the keys stay apart from the C++ member names. The status is described through its
 * text function, which makes that function the one source of its spelling here. The state holds a
 * vector of regions, whose own description stands beside it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"
#include "working_tree/conflict/conflict_markers.h"

namespace vellumark {

// decide_conflict_resolution picks the value from the facts of the file. A new enumerator needs a
// case in conflict_resolution_status_text, or it reads as "manual", and a place in the enum
// description below.
enum class ConflictResolutionStatus {
  Inline,
  ChooseCurrentOrRemove,
  ChooseIncomingOrRemove,
  ReadyToStage,
  Manual,
  External,
};
std::string_view conflict_resolution_status_text(ConflictResolutionStatus status);

struct ConflictResolutionState {
  std::uint32_t contract_version = 1;
  std::string path;
  ConflictResolutionStatus resolution_state = ConflictResolutionStatus::Manual;
  std::optional<std::string> resolution_reason;
  std::string current_label;
  std::string incoming_label;
  // An absent value differs from an empty string, which is a stage that exists with no bytes.
  std::optional<std::string> base;
  std::optional<std::string> current;
  std::optional<std::string> incoming;
  std::string worktree;
  std::vector<ConflictRegion> conflicts;
};

constexpr auto enum_description(records::Tag<ConflictResolutionStatus>) {
  using enum ConflictResolutionStatus;
  return records::describe_enum("ConflictResolutionStatus", conflict_resolution_status_text, Inline,
                                ChooseCurrentOrRemove, ChooseIncomingOrRemove, ReadyToStage, Manual,
                                External);
}

constexpr auto record_description(records::Tag<ConflictRegion>) {
  using R = ConflictRegion;
  return records::describe<R>(
      "ConflictRegion", records::field("index", &R::index),
      records::field("startLine", &R::start_line), records::field("endLine", &R::end_line),
      records::field("currentLabel", &R::current_label),
      records::field("baseLabel", &R::base_label),
      records::field("incomingLabel", &R::incoming_label), records::field("current", &R::current),
      records::field("base", &R::base), records::field("incoming", &R::incoming));
}

constexpr auto record_description(records::Tag<ConflictResolutionState>) {
  using S = ConflictResolutionState;
  return records::describe<S>(
      "ConflictResolutionState", records::field("contractVersion", &S::contract_version),
      records::field("path", &S::path), records::field("resolutionState", &S::resolution_state),
      records::field("resolutionReason", &S::resolution_reason),
      records::field("currentLabel", &S::current_label),
      records::field("incomingLabel", &S::incoming_label), records::field("base", &S::base),
      records::field("current", &S::current), records::field("incoming", &S::incoming),
      records::field("worktree", &S::worktree), records::field("conflicts", &S::conflicts));
}

}  // namespace vellumark
