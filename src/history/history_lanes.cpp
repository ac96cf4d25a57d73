/*
 * Gives each shown commit a slot and records where its parent lines lead and which lines pass
 * beside it. A taken slot holds the id of the commit it waits for; parallel lists hold the slot's
 * label and the row from which another label may take it. Commits and hidden commits are fed in
 * walk order, each one closing or redirecting the slots that wait for it. The lane state carries
 * over from page to page, while the map of placed commits lasts for one call.
 */
#include "history/history_lanes.h"

#include <algorithm>
#include <unordered_map>

namespace vellumark {

namespace {

using Label = std::optional<std::string>;

// Rows a freed slot stays held for the label it last carried.
constexpr std::uint64_t kLabelHoldRows = 3;

// A branch wins over a remote even when it is listed later; with neither, the commit has no label.
Label commit_label(const HistoryCommit& commit) {
  for (const auto& reference : commit.references) {
    if (reference.kind == ReferenceKind::branch) return reference.name;
  }
  for (const auto& reference : commit.references) {
    if (reference.kind == ReferenceKind::remote) return reference.name;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> lowest_slot_expecting(const LaneState& state, std::string_view id) {
  for (std::uint64_t slot = 0; slot < state.lanes.size(); ++slot) {
    if (state.lanes[slot] && *state.lanes[slot] == id) return slot;
  }
  return std::nullopt;
}

Label label_at(const LaneState& state, std::uint64_t slot) {
  return slot < state.labels.size() ? state.labels[slot] : std::nullopt;
}

// The label the commit's lane carries on from this row.
std::string lane_label_for(const Label& slot_label, const Label& label, const std::string& id) {
  // A trunk label on the slot gives way only to another trunk label: "main" stays when the commit
  // carries "topic", but a "topic" slot becomes "main" when the commit carries "main".
  if (!slot_label) return label.value_or(id);
  if (trunk_label_priority(slot_label)) {
    return label && trunk_label_priority(label) ? *label : *slot_label;
  }
  return label.value_or(*slot_label);
}

// Which of the two lanes expecting the first parent the line is drawn into.
std::uint64_t first_parent_line_slot(const LaneState& state, std::uint64_t lane,
                                     std::uint64_t expecting, const std::string& lane_label) {
  const Label other_label = label_at(state, expecting);
  const auto own = trunk_label_priority(lane_label);
  const auto other = trunk_label_priority(other_label);
  // The lower priority number keeps the line: own "main" (0) against "develop" (2) stays in
  // `lane`, the reverse goes to `expecting`. On equal trunk priority, or the same ordinary label,
  // the line joins `expecting`; otherwise it stays.
  if (own && (!other || *own < *other)) return lane;
  if (own || (other_label && *other_label == lane_label)) return expecting;
  return lane;
}

void trim_free_tail(LaneState& state, std::uint64_t row) {
  // Only the tail is cut, since removing a middle slot would renumber the lanes after it. A free
  // slot still held for its label also stops the cut.
  while (!state.lanes.empty() && !state.lanes.back()) {
    const std::uint64_t slot = state.lanes.size() - 1;
    if (slot < state.reusable_at.size() && row < state.reusable_at[slot]) break;
    state.lanes.pop_back();
    if (!state.labels.empty()) state.labels.pop_back();
    if (!state.reusable_at.empty()) state.reusable_at.pop_back();
  }
}

class PageLayout {
 public:
  explicit PageLayout(LaneState& state) : state_(state) {}

  void place(HistoryCommit& commit, std::uint64_t row) {
    const Label label = commit_label(commit);

    const auto expected = lowest_slot_expecting(state_, commit.id);
    // An unlabelled commit passes its own id as label, because a call without one would ignore the
    // holds and take a slot kept for another branch.
    const std::uint64_t lane =
        expected ? *expected
                 : allocate_history_lane(state_, 0, row, label ? label : Label(commit.id), {});

    // These lanes end at this commit. They are freed but remembered, so that no further parent is
    // put into one of them on the same row.
    std::vector<std::uint64_t> reserved;
    for (std::uint64_t slot = lane + 1; slot < state_.lanes.size(); ++slot) {
      if (state_.lanes[slot] && *state_.lanes[slot] == commit.id) {
        state_.lanes[slot].reset();
        reserved.push_back(slot);
      }
    }

    const std::string lane_label = lane_label_for(label_at(state_, lane), label, commit.id);

    commit.passing_lanes.clear();
    // Collected after the merged lanes are freed and before parents open new ones, so it holds
    // just the lines that run past this row.
    for (std::uint64_t slot = 0; slot < state_.lanes.size(); ++slot) {
      if (slot != lane && state_.lanes[slot]) commit.passing_lanes.push_back(slot);
    }

    state_.lanes[lane].reset();
    set_lane_branch_label(state_, lane, lane_label, row);
    lane_of_[commit.id] = lane;

    commit.parent_lanes.clear();
    for (std::size_t i = 0; i < commit.parents.size(); ++i) {
      const std::string& parent = commit.parents[i];
      // A first parent keeps this lane waiting even if another slot already expects it; both then
      // wait for the same id and merge when that commit is placed. Further parents simply join the
      // waiting slot.
      if (const auto expecting = lowest_slot_expecting(state_, parent)) {
        if (i == 0) {
          state_.lanes[lane] = parent;
          set_lane_branch_label(state_, lane, lane_label, row);
          commit.parent_lanes.push_back(
              first_parent_line_slot(state_, lane, *expecting, lane_label));
        } else {
          commit.parent_lanes.push_back(*expecting);
        }
      } else if (const auto placed = lane_of_.find(parent); placed != lane_of_.end()) {
        commit.parent_lanes.push_back(placed->second);
      } else if (i == 0) {
        state_.lanes[lane] = parent;
        set_lane_branch_label(state_, lane, lane_label, row);
        commit.parent_lanes.push_back(lane);
      } else {
        // The search starts right of the commit and, having no label, ignores holds. Allocation
        // does not mark the slot as taken; storing the parent does, and must happen before the
        // next parent is handled.
        const std::uint64_t slot =
            allocate_history_lane(state_, lane + 1, row, std::nullopt, reserved);
        state_.lanes[slot] = parent;
        commit.parent_lanes.push_back(slot);
      }
    }

    trim_free_tail(state_, row);
    commit.lane = lane;
    commit.lane_count = std::max<std::uint64_t>(lane + 1, state_.lanes.size());
  }

  // A hidden commit hands the lane waiting for it on to its first parent, so the line runs
  // through it; it opens no lane of its own.
  void pass_through(const HiddenHistoryCommit& hidden) {
    const auto expected = lowest_slot_expecting(state_, hidden.id);
    if (!expected) return;
    for (std::uint64_t slot = *expected + 1; slot < state_.lanes.size(); ++slot) {
      if (state_.lanes[slot] && *state_.lanes[slot] == hidden.id) state_.lanes[slot].reset();
    }
    auto& lane = state_.lanes[*expected];
    lane.reset();
    // A first parent that was already placed closes the lane, just as a root does. The slot's
    // label and hold stay as they were.
    if (!hidden.parents.empty() && !lane_of_.contains(hidden.parents.front())) {
      lane = hidden.parents.front();
    }
  }

 private:
  LaneState& state_;
  std::unordered_map<std::string, std::uint64_t> lane_of_;
};

}  // namespace

std::optional<int> trunk_label_priority(const std::optional<std::string>& label) {
  if (!label) return std::nullopt;
  std::string_view rest = *label;
  if (rest.starts_with("origin/")) {
    rest.remove_prefix(7);
  } else if (rest.starts_with("upstream/")) {
    rest.remove_prefix(9);
  }
  if (rest == "main") return 0;
  if (rest == "master") return 1;
  if (rest == "develop") return 2;
  return std::nullopt;
}

void set_lane_branch_label(LaneState& state, std::uint64_t slot,
                           const std::optional<std::string>& label, std::uint64_t row) {
  if (state.labels.size() <= slot) state.labels.resize(slot + 1);
  if (state.reusable_at.size() <= slot) state.reusable_at.resize(slot + 1, 0);
  // Without a label the old one and its hold survive. A label set at row 10 gives 13, so other
  // labels are refused up to row 12.
  if (label) {
    state.labels[slot] = *label;
    state.reusable_at[slot] = row + kLabelHoldRows;
  }
}

std::uint64_t allocate_history_lane(LaneState& state, std::uint64_t start, std::uint64_t row,
                                    const std::optional<std::string>& label,
                                    std::span<const std::uint64_t> reserved) {
  for (std::uint64_t slot = start; slot < state.labels.size(); ++slot) {
    if (std::ranges::find(reserved, slot) != reserved.end()) continue;
    if (slot < state.lanes.size() && state.lanes[slot]) continue;
    if (label) {
      const auto& held = state.labels[slot];
      const bool may_take = !held || *held == *label || slot >= state.reusable_at.size() ||
                            row >= state.reusable_at[slot];
      if (!may_take) continue;
    }
    if (state.lanes.size() <= slot) state.lanes.resize(slot + 1);
    if (state.reusable_at.size() <= slot) state.reusable_at.resize(slot + 1, 0);
    return slot;
  }
  state.lanes.emplace_back();
  state.labels.emplace_back();
  state.reusable_at.push_back(0);
  return state.lanes.size() - 1;
}

void assign_history_lanes(std::span<HistoryCommit> commits, LaneState& state,
                          std::uint64_t first_row) {
  assign_history_lanes(commits, {}, state, first_row);
}

void assign_history_lanes(std::span<HistoryCommit> commits,
                          std::span<const HiddenHistoryCommit> hidden, LaneState& state,
                          std::uint64_t first_row) {
  PageLayout layout(state);
  auto next_hidden = hidden.begin();
  for (std::size_t index = 0; index < commits.size(); ++index) {
    // Hidden commits must be handled before the shown commit they precede, so `hidden` has to be
    // sorted by `shown_before`. With `first_row` 100 and one entry whose `shown_before` is 1, the
    // first two shown commits get rows 100 and 102.
    for (; next_hidden != hidden.end() && next_hidden->shown_before <= index; ++next_hidden) {
      layout.pass_through(*next_hidden);
    }
    // A row is the commit's place in the whole walk, hidden commits counted, so that a page
    // continued from a cursor (which starts at a raw offset) numbers its rows as one long page.
    const auto hidden_before = static_cast<std::uint64_t>(next_hidden - hidden.begin());
    layout.place(commits[index], first_row + index + hidden_before);
  }
  // Hidden commits after the last shown one still move their lanes on, leaving the state ready for
  // the next page.
  for (; next_hidden != hidden.end(); ++next_hidden) layout.pass_through(*next_hidden);
}

}  // namespace vellumark
