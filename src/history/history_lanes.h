#pragma once

// Lane layout of a history page.
//
// For the page query: an unfiltered page calls the three-argument assign_history_lanes. A page
// whose filter hid commits calls the overload with `hidden`: every commit of the raw walk that the
// filter dropped between the page's first raw offset and the next cursor's offset (also those
// after the page's last shown commit), in walk order, each with the number of shown commits that
// precede it. Without them a lane waiting for a hidden commit would never close.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_commit.h"

namespace vellumark {

// A commit of the raw walk that the filter hid: only its place, id and parents matter here.
struct HiddenHistoryCommit {
  // How many of the page's shown commits come before it in walk order (0 to the page size).
  std::size_t shown_before = 0;
  std::string id;
  std::vector<std::string> parents;
};

// Fills lane, parent_lanes, passing_lanes and lane_count of every commit (walk order) and leaves
// the state for the next page. `first_row` is the row of the page's first commit.
void assign_history_lanes(std::span<HistoryCommit> commits, LaneState& state,
                          std::uint64_t first_row);

// The same over a filtered page. A lane waiting for a hidden commit moves on to that commit's
// first parent (or closes at a root); several lanes waiting for it merge into the lowest one.
// Hidden commits never open lanes, take rows or set labels. With no hidden commits this is exactly
// the three-argument form.
void assign_history_lanes(std::span<HistoryCommit> commits,
                          std::span<const HiddenHistoryCommit> hidden, LaneState& state,
                          std::uint64_t first_row);

// The first slot from `start` that is free, not reserved and (given a label) not held for another
// label; a new slot when none is.
std::uint64_t allocate_history_lane(LaneState& state, std::uint64_t start, std::uint64_t row,
                                    const std::optional<std::string>& label,
                                    std::span<const std::uint64_t> reserved);

// Grows the label lists to reach `slot`; a given label is kept there for three rows.
void set_lane_branch_label(LaneState& state, std::uint64_t slot,
                           const std::optional<std::string>& label, std::uint64_t row);

// 0 for main, 1 for master, 2 for develop (also after "origin/" or "upstream/"); none otherwise.
std::optional<int> trunk_label_priority(const std::optional<std::string>& label);

}  // namespace vellumark
