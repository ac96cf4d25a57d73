#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/commit_person.h"
#include "references/reference_entry.h"

namespace vellumark {

// A reference shown on a history commit, copied from the reference listing.
struct CommitReference {
  ReferenceKind kind = ReferenceKind::branch;
  std::string name;
  bool local = true;
  std::vector<std::string> remote_names;
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
};

// One commit of a history page. The page read fills the commit's own fields and references,
// the lane layout fills the lane fields and the totals fill additions and deletions.
struct HistoryCommit {
  std::string id;
  std::string short_id;
  std::string subject;
  std::string body;
  CommitPerson author;
  std::vector<std::string> parents;
  std::vector<CommitReference> references;
  std::uint64_t lane = 0;
  std::vector<std::uint64_t> parent_lanes;
  std::vector<std::uint64_t> passing_lanes;
  std::uint64_t lane_count = 0;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
};

// One starting reference of a history walk ("HEAD" or a full reference name).
struct HistoryRoot {
  std::string full_name;
  std::string target;
  bool operator==(const HistoryRoot&) const = default;
};

// The lane layout carried from one page to the next: three lists indexed by lane slot.
struct LaneState {
  std::vector<std::optional<std::string>> lanes;
  std::vector<std::optional<std::string>> labels;
  std::vector<std::uint64_t> reusable_at;
  bool operator==(const LaneState&) const = default;
};

// The paging state: also what the next-page cursor text encodes.
struct HistoryCursor {
  std::string query;
  std::vector<HistoryRoot> roots;
  std::uint64_t offset = 0;
  LaneState lane_state;
};

}  // namespace vellumark
