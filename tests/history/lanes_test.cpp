/*
 * Checks how a walk of commits is laid out into graph lanes and how the lane state carries over
 * between pages. Builders make commits, lay_out runs the layout and keeps four comparable fields
 * per commit, and the tests compare these and the LaneState with expected values. That state is
 * three parallel lists indexed by slot: the id a lane waits for, the slot's label, and the row
 * from which a different label may take the slot. Those rows are absolute, so a later page needs
 * its own first row as well as the state left by the page before it.
 */
#include "history/history_lanes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vellumark {
namespace {

using Slots = std::vector<std::uint64_t>;
using Labels = std::vector<std::optional<std::string>>;

// Marks a reference as local for each kind but remote, so a tag counts as local too.
CommitReference reference(ReferenceKind kind, std::string name) {
  CommitReference made;
  made.kind = kind;
  made.name = std::move(name);
  made.local = kind != ReferenceKind::remote;
  return made;
}
CommitReference branch(std::string name) { return reference(ReferenceKind::branch, name); }
CommitReference remote(std::string name) { return reference(ReferenceKind::remote, name); }
CommitReference tag(std::string name) { return reference(ReferenceKind::tag, name); }

// Leaves the lane fields at their defaults; assign_history_lanes fills them in place. The order of
// the parents matters, because the layout treats the first one differently from the rest.
HistoryCommit commit(std::string id, std::vector<std::string> parents,
                     std::vector<CommitReference> references = {}) {
  HistoryCommit record;
  record.id = std::move(id);
  record.parents = std::move(parents);
  record.references = std::move(references);
  return record;
}

// The part of a HistoryCommit that the layout writes. The defaulted equality lets a test compare
// one row, or a whole vector of rows, in one expectation.
struct LaneFields {
  std::uint64_t lane;
  Slots parent_lanes;
  Slots passing_lanes;
  std::uint64_t lane_count;
  bool operator==(const LaneFields&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print a failed
// comparison as readable slots.
std::ostream& operator<<(std::ostream& out, const LaneFields& fields) {
  out << "{lane " << fields.lane << ", parents [";
  for (auto slot : fields.parent_lanes) out << slot << ' ';
  out << "], passing [";
  for (auto slot : fields.passing_lanes) out << slot << ' ';
  return out << "], count " << fields.lane_count << "}";
}

std::vector<LaneFields> lane_fields(const std::vector<HistoryCommit>& commits) {
  std::vector<LaneFields> fields;
  for (const auto& record : commits) {
    fields.push_back({record.lane, record.parent_lanes, record.passing_lanes, record.lane_count});
  }
  return fields;
}

// Takes the commits by value, so a caller's graph stays as it was and can be laid out again. The
// state is a reference: it comes back changed and can be handed to the next call for the following
// page.
std::vector<LaneFields> lay_out(std::vector<HistoryCommit> commits, LaneState& state,
                                std::uint64_t first_row = 0) {
  assign_history_lanes(commits, state, first_row);
  return lane_fields(commits);
}

TEST(TrunkLabelPriority, ReadsTrunkNamesWithTheirRemotePrefixes) {
  struct Row {
    std::optional<std::string> label;
    std::optional<int> priority;
  };
  // Matching is exact in case and length, and a single origin/ or upstream/ prefix is taken off.
  // So "Main" and "mainline" have no priority, and neither has "origin/origin/main", which is
  // still "origin/main" after one prefix is gone.
  const std::vector<Row> rows = {
      {std::nullopt, std::nullopt},
      {"main", 0},
      {"master", 1},
      {"develop", 2},
      {"origin/main", 0},
      {"origin/master", 1},
      {"upstream/develop", 2},
      {"upstream/main", 0},
      {"Main", std::nullopt},
      {"mainline", std::nullopt},
      {"origin/", std::nullopt},
      {"fork/main", std::nullopt},
      {"origin/origin/main", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(trunk_label_priority(row.label), row.priority) << row.label.value_or("<none>");
  }
  // A lower number is the stronger trunk, here 0 against 1. Dereferencing is valid because the
  // rows above expect a value for both names.
  EXPECT_LT(*trunk_label_priority("origin/main"), *trunk_label_priority("origin/master"));
}

TEST(SetLaneBranchLabel, GrowsTheListsAndHoldsTheLabelForThreeRows) {
  LaneState state;
  // Labelling slot 2 pads the lists with empty entries up to that index. The hold ends at row 10 +
  // 3 = 13, and the lanes list is not touched.
  set_lane_branch_label(state, 2, "topic", 10);
  EXPECT_EQ(state.labels, (Labels{std::nullopt, std::nullopt, "topic"}));
  EXPECT_EQ(state.reusable_at, (Slots{0, 0, 13}));
  EXPECT_TRUE(state.lanes.empty());

  // A missing label changes nothing: slot 1 keeps its 0 and does not get 20 + 3 = 23.
  set_lane_branch_label(state, 1, std::nullopt, 20);
  EXPECT_EQ(state.labels, (Labels{std::nullopt, std::nullopt, "topic"}));
  EXPECT_EQ(state.reusable_at, (Slots{0, 0, 13}));
}

TEST(AllocateHistoryLane, TakesTheFirstSlotThatPassesEveryTest) {
  struct Row {
    std::string name;
    LaneState state;
    std::uint64_t start;
    std::uint64_t row;
    std::optional<std::string> label;
    Slots reserved;
    std::uint64_t slot;
    std::size_t lanes_after;
  };
  // Slot 0 waits for no commit but is held for "feature" until row 13; slot 1 is taken by c1. At
  // row 12 "topic" therefore passes over both and gets a new slot 2, while at row 13 it may have
  // slot 0.
  const LaneState held{{std::nullopt, "c1"}, {"feature", std::nullopt}, {13, 0}};
  const std::vector<Row> rows = {
      {"fresh state appends slot 0", {}, 0, 0, "main", {}, 0, 1},
      {"held slot refused to another label", held, 0, 12, "topic", {}, 2, 3},
      {"held slot given to its own label", held, 0, 12, "feature", {}, 0, 2},
      {"held slot free again at its row", held, 0, 13, "topic", {}, 0, 2},
      {"no label ignores the hold", held, 0, 5, std::nullopt, {}, 0, 2},
      {"reserved slot skipped", held, 0, 20, std::nullopt, {0}, 2, 3},
      {"search starts at start", held, 1, 20, std::nullopt, {}, 2, 3},
      {"free slot beyond the lanes list",
       {{}, {std::nullopt, std::nullopt}, {}},
       1,
       0,
       "x",
       {},
       1,
       2},
      {"missing reusable-at entry never holds",
       {{std::nullopt}, {"feature"}, {}},
       0,
       0,
       "topic",
       {},
       0,
       1},
  };
  for (const auto& row : rows) {
    // Allocation changes the state, so it works on a copy and the row itself stays as written.
    LaneState state = row.state;
    EXPECT_EQ(allocate_history_lane(state, row.start, row.row, row.label, row.reserved), row.slot)
        << row.name;
    EXPECT_EQ(state.lanes.size(), row.lanes_after) << row.name;
    // The hold list must reach the chosen slot even where it started empty, so that indexing it by
    // that slot is in range afterwards.
    EXPECT_GE(state.reusable_at.size(), row.slot + 1) << row.name;
  }
}

TEST(AssignHistoryLanes, LinearHistoryStaysInOneLaneAndKeepsTheHeldSlot) {
  LaneState state;
  const auto fields = lay_out(
      {commit("c3", {"c2"}, {branch("main")}), commit("c2", {"c1"}), commit("c1", {})}, state);
  // Each commit hands its slot on to its parent, so no row has a passing lane. The root has an
  // empty parent list although it still sits in lane 0.
  EXPECT_EQ(fields, (std::vector<LaneFields>{{0, {0}, {}, 1}, {0, {0}, {}, 1}, {0, {}, {}, 1}}));
  // Nothing is awaited after the root, yet the slot stays in the list: the hold for "main" was
  // renewed at the last row, 2 + 3 = 5.
  EXPECT_EQ(state, (LaneState{{std::nullopt}, {"main"}, {5}}));
}

TEST(AssignHistoryLanes, MergeOpensTheFirstFreeUnreservedSlotAboveItsLane) {
  LaneState state;
  const auto fields = lay_out(
      {commit("m", {"a", "b"}, {branch("main")}), commit("b", {"a"}), commit("a", {})}, state);
  // The first parent a continues in m's own lane 0, and the second parent b opens slot 1, which
  // makes this row two lanes wide.
  EXPECT_EQ(fields[0], (LaneFields{0, {0, 1}, {}, 2}));
  // b is the second parent's lane; its first parent a is already expected in lane 0.
  EXPECT_EQ(fields[1], (LaneFields{1, {1}, {0}, 2}));
  // Lanes 0 and 1 both waited for a. It takes the lower one, and because lane 1 ends here it is
  // not listed as passing, though it still counts in the width.
  EXPECT_EQ(fields[2], (LaneFields{0, {}, {}, 2}));
}

TEST(AssignHistoryLanes, MergeDoesNotReuseASlotFreedByTheSameRow) {
  // Lanes 1 and 2 wait for m; m sits in lane 0 from an earlier page, so 1 and 2 merge into it and
  // stay reserved for this row: the second parent goes to a new slot.
  LaneState state{{"m", "m", "m"}, {"main", std::nullopt, std::nullopt}, {0, 0, 0}};
  const auto fields = lay_out({commit("m", {"a", "b"})}, state, 7);
  EXPECT_EQ(fields[0], (LaneFields{0, {0, 3}, {}, 4}));
  // The freed slots 1 and 2 stay as gaps. A slot's index is its lane number, so taking them out
  // would move b from lane 3 to another lane.
  EXPECT_EQ(state.lanes,
            (std::vector<std::optional<std::string>>{"a", std::nullopt, std::nullopt, "b"}));
}

TEST(AssignHistoryLanes, OctopusMergeSpreadsParentsOverNewSlots) {
  LaneState state;
  const auto fields =
      lay_out({commit("o", {"p1", "p2", "p3", "p4"}, {branch("main")}), commit("p4", {"r"}),
               commit("p3", {"r"}), commit("p2", {"r"}), commit("p1", {"r"}), commit("r", {})},
              state);
  // The first parent stays in lane 0 and the other three get slots 1 to 3 in parent order.
  EXPECT_EQ(fields[0], (LaneFields{0, {0, 1, 2, 3}, {}, 4}));
  // p4 comes next in the walk and sits in the slot given to the fourth parent, while lanes 0 to 2
  // still wait for p1, p2 and p3.
  EXPECT_EQ(fields[1], (LaneFields{3, {3}, {0, 1, 2}, 4}));
  // By now four lanes wait for r. It takes the lowest, and the other three end in it, so none
  // passes.
  EXPECT_EQ(fields[5].lane, 0u);
  EXPECT_EQ(fields[5].passing_lanes, Slots{});
}

TEST(AssignHistoryLanes, TwoTipsSharingAParentChooseTheLineByTheirLabels) {
  struct Row {
    std::string name;
    std::vector<CommitReference> first_tip;
    std::vector<CommitReference> second_tip;
    std::uint64_t second_tip_first_parent_lane;
  };
  // The last value is the lane in which t2 expects c: 1 is its own lane and 0 is the one t1
  // already holds open. It is 0 just where both tips carry trunk labels and the first is at least
  // as strong, as with main (0) against develop (2) or origin/main (0).
  const std::vector<Row> rows = {
      {"stronger trunk keeps its own lane", {branch("master")}, {branch("main")}, 1},
      {"weaker trunk joins the other lane", {branch("main")}, {branch("develop")}, 0},
      {"equal trunk joins the other lane", {branch("main")}, {remote("origin/main")}, 0},
      {"trunk joins an unlabelled topic's lane", {branch("topic")}, {branch("main")}, 1},
      {"plain labels keep their own lanes", {branch("a")}, {branch("b")}, 1},
      {"no labels keep their own lanes", {}, {}, 1},
  };
  for (const auto& row : rows) {
    LaneState state;
    const auto fields = lay_out(
        {commit("t1", {"c"}, row.first_tip), commit("t2", {"c"}, row.second_tip), commit("c", {})},
        state);
    // This row is the same for each pair of labels, because t1 is placed before t2 has been seen.
    EXPECT_EQ(fields[0], (LaneFields{0, {0}, {}, 1})) << row.name;
    EXPECT_EQ(fields[1].lane, 1u) << row.name;
    EXPECT_EQ(fields[1].parent_lanes, Slots{row.second_tip_first_parent_lane}) << row.name;
    // c takes the lower slot and frees the other.
    EXPECT_EQ(fields[2].lane, 0u) << row.name;
    EXPECT_EQ(fields[2].passing_lanes, Slots{}) << row.name;
  }
}

TEST(AssignHistoryLanes, SameLabelOnBothTipsJoinsTheFirstLane) {
  LaneState state;
  const auto fields = lay_out({commit("t1", {"c"}, {branch("topic")}),
                               commit("t2", {"c"}, {remote("origin/topic")}), commit("c", {})},
                              state);
  // "topic" and "origin/topic" do not count as the same label, so t2 keeps its own lane.
  EXPECT_EQ(fields[1].parent_lanes, Slots{1});
  // Here the labels are equal: t2 sits in slot 0, and slot 1 already waits for c under "topic".
  // The line to c moves over to slot 1.
  LaneState shared{{"t2", "c"}, {std::nullopt, "topic"}, {0, 0}};
  const auto joined = lay_out({commit("t2", {"c"}, {branch("topic")})}, shared);
  EXPECT_EQ(joined[0].parent_lanes, Slots{1});
}

TEST(AssignHistoryLanes, CommitLabelComesFromBranchesThenRemotesNeverTags) {
  struct Row {
    std::string name;
    std::vector<CommitReference> references;
    std::optional<std::string> label;
  };
  const std::vector<Row> rows = {
      {"branch before remote", {branch("topic"), remote("origin/topic")}, "topic"},
      {"remote when no branch", {remote("origin/x"), tag("v1")}, "origin/x"},
      {"tag alone gives the id", {tag("v1")}, "c1"},
      {"no references give the id", {}, "c1"},
  };
  for (const auto& row : rows) {
    LaneState state;
    lay_out({commit("c1", {}, row.references)}, state);
    // The root leaves no awaited commit, but its label is held for three rows, so the slot is
    // still there to be read.
    ASSERT_EQ(state.labels.size(), 1u) << row.name;
    EXPECT_EQ(state.labels[0], row.label) << row.name;
  }
}

TEST(AssignHistoryLanes, LaneLabelFollowsTheTrunkRules) {
  struct Row {
    std::string name;
    std::optional<std::string> slot_label;
    std::vector<CommitReference> references;
    std::string lane_label;
  };
  // A trunk label gives way to another trunk, even a weaker one, but not to a plain branch name. A
  // plain label gives way to a named branch. The commit id is used when the slot has no label to
  // keep.
  const std::vector<Row> rows = {
      {"unlabelled commit keeps main", "main", {}, "main"},
      {"topic does not replace main", "main", {branch("topic")}, "main"},
      {"stronger or weaker trunk replaces main", "main", {branch("develop")}, "develop"},
      {"topic replaces a plain label", "old", {branch("topic")}, "topic"},
      {"unlabelled commit keeps a plain label", "old", {}, "old"},
      {"free unlabelled slot takes the id", std::nullopt, {}, "c"},
  };
  for (const auto& row : rows) {
    LaneState state{{"c"}, {row.slot_label}, {0}};
    lay_out({commit("c", {}, row.references)}, state, 4);
    ASSERT_FALSE(state.labels.empty()) << row.name;
    EXPECT_EQ(state.labels[0], row.lane_label) << row.name;
    // The hold is renewed at row 4 in each case, 4 + 3 = 7, even where the label itself stays the
    // same.
    EXPECT_EQ(state.reusable_at[0], 7u) << row.name;
  }
}

TEST(AssignHistoryLanes, FreedSlotIsHeldForItsLabelForThreeRows) {
  // "feature" left slot 1 at row 10; slot 0 is busy with another line.
  const LaneState freed{{"x", std::nullopt}, {"main", "feature"}, {0, 13}};
  struct Row {
    std::string name;
    std::uint64_t row;
    std::string tip_label;
    std::uint64_t lane;
  };
  // The hold ends at row 10 + 3 = 13, and that row itself is already free. A refused tip gets slot
  // 2, since slot 0 still waits for x.
  const std::vector<Row> rows = {
      {"other label before the hold ends", 12, "topic", 2},
      {"other label when the hold ends", 13, "topic", 1},
      {"same label at once", 11, "feature", 1},
  };
  for (const auto& row : rows) {
    LaneState state = freed;
    const auto fields = lay_out({commit("t", {}, {branch(row.tip_label)})}, state, row.row);
    EXPECT_EQ(fields[0].lane, row.lane) << row.name;
  }
}

TEST(AssignHistoryLanes, ContinuedPageStartsAtTheCursorRow) {
  // The earlier page left slot 0 waiting for c2, so the first commit here continues that lane and
  // does not open a new one.
  LaneState state{{"c2"}, {"main"}, {3}};
  const auto fields =
      lay_out({commit("c2", {"c1"}, {branch("topic")}), commit("c1", {})}, state, 200);
  EXPECT_EQ(fields, (std::vector<LaneFields>{{0, {0}, {}, 1}, {0, {}, {}, 1}}));
  // c1 is the second commit of the page, which makes its row 201 and the end of the hold 201 + 3 =
  // 204. Rows counted from 0 would give 4.
  EXPECT_EQ(state.reusable_at, Slots{204});
}

TEST(AssignHistoryLanes, TrimStopsAtAHeldSlotAndDropsExpiredOnes) {
  LaneState state;
  lay_out({commit("t", {"a", "b"}, {branch("main")}), commit("b", {"a"}, {branch("side")})}, state);
  // After row 1 lane 1 is free but held until row 4.
  EXPECT_EQ(state.lanes.size(), 2u);
  const auto fields = lay_out(
      {commit("a", {"z"}), commit("z", {"y"}), commit("y", {"w"}), commit("w", {})}, state, 2);
  // a is at row 2, before the hold on lane 1 ends, so the row is still two lanes wide.
  EXPECT_EQ(fields[0].lane_count, 2u);
  // y is at row 2 + 2 = 4, where the hold is over and the trailing slot has been dropped.
  EXPECT_EQ(fields[2].lane_count, 1u);
  EXPECT_EQ(state.lanes.size(), 1u);
}

TEST(AssignHistoryLanes, UnevenListsFromACursorAreAccepted) {
  // Three lanes arrive with no labels and no holds at all, so the layout has to treat entries past
  // the end of a list as empty.
  LaneState state{{"a", std::nullopt, "b"}, {}, {}};
  const auto fields = lay_out({commit("n", {"b"}), commit("b", {}), commit("a", {})}, state);
  // No labels to search: the new commit gets a slot after the lanes list, and its line to b stays
  // in its own lane (no label ties it to slot 2).
  EXPECT_EQ(fields[0].lane, 3u);
  EXPECT_EQ(fields[0].parent_lanes, Slots{3});
  // Slots 2 and 3 both wait for b, and the lower one wins.
  EXPECT_EQ(fields[1].lane, 2u);
  EXPECT_EQ(fields[2].lane, 0u);
}

// Graph families in walk order (children before parents, newest first).
struct Graph {
  // Shown in failure messages, since many graphs run through the same expectations.
  std::string name;
  std::vector<HistoryCommit> commits;
};

// Ids run from the newest, l<count>, down to the root l1. The newest commit alone carries a
// branch, so the label has to travel down the lane by itself.
std::vector<HistoryCommit> linear_history(int count) {
  std::vector<HistoryCommit> commits;
  for (int i = count; i >= 1; --i) {
    std::vector<std::string> parents;
    if (i > 1) parents.push_back("l" + std::to_string(i - 1));
    commits.push_back(
        commit("l" + std::to_string(i), parents,
               i == count ? std::vector{branch("main")} : std::vector<CommitReference>{}));
  }
  return commits;
}

// A history built oldest first over a few long-lived branches with merges between them, then
// reversed into walk order. Tips carry the given labels.
std::vector<HistoryCommit> branching_history(int count, int branches, double merge_chance,
                                             std::uint32_t seed,
                                             const std::vector<std::string>& tip_labels) {
  // A fixed seed repeats the same graph from run to run. The standard leaves the distributions'
  // algorithms open, so another standard library may build a different one.
  std::mt19937 random(seed);
  std::vector<HistoryCommit> oldest_first{commit("r", {})};
  // All branches start at the same root, so the first commit on each of them has r as its first
  // parent.
  std::vector<std::string> tips(branches, "r");
  std::uniform_int_distribution<int> pick(0, branches - 1);
  std::bernoulli_distribution merge(merge_chance);
  for (int i = 0; i < count; ++i) {
    const int target = pick(random);
    std::vector<std::string> parents{tips[target]};
    // May pick the same branch, or another one whose tip is the same commit. The test below then
    // leaves the second parent out, so no commit lists one parent twice.
    const int other = pick(random);
    if (merge(random) && tips[other] != tips[target]) parents.push_back(tips[other]);
    const std::string id = "g" + std::to_string(i);
    oldest_first.push_back(commit(id, parents));
    // Just the target branch moves on. A branch that was merged in keeps its tip and can go on
    // growing or be merged again.
    tips[target] = id;
  }
  // Stops at the shorter of the two counts: ten branches with eight labels leave two tips
  // unlabelled. A branch that was never picked puts its label on r.
  for (int b = 0; b < branches && b < static_cast<int>(tip_labels.size()); ++b) {
    for (auto& record : oldest_first) {
      if (record.id == tips[b]) record.references.push_back(branch(tip_labels[b]));
    }
  }
  // Each commit was added after its parents, so the reverse order gives children first, as the
  // layout expects.
  return {oldest_first.rbegin(), oldest_first.rend()};
}

// The last graph has six trunk labels over three priorities, two of each, so lanes meet there with
// stronger, weaker and equal labels.
std::vector<Graph> graph_families() {
  return {
      {"linear", linear_history(12)},
      {"merges",
       {commit("m2", {"m1", "f2"}, {branch("main")}), commit("f2", {"f1"}, {branch("feature")}),
        commit("m1", {"b", "f1"}), commit("f1", {"b"}), commit("b", {"a"}), commit("a", {})}},
      {"octopus",
       {commit("o", {"p1", "p2", "p3"}, {branch("main")}), commit("p3", {"r"}, {branch("x")}),
        commit("p2", {"r"}), commit("p1", {"r"}), commit("r", {})}},
      {"two tips sharing a parent",
       {commit("t1", {"c"}, {branch("master")}), commit("t2", {"c"}, {remote("origin/main")}),
        commit("c", {"d"}), commit("d", {})}},
      {"long parallel branches",
       branching_history(120, 4, 0.0, 7, {"main", "topic-a", "topic-b", "topic-c"})},
      {"trunk labels", branching_history(90, 6, 0.15, 11,
                                         {"origin/main", "master", "upstream/develop", "develop",
                                          "upstream/main", "origin/master"})},
  };
}

TEST(AssignHistoryLanes, ChainedPagesEqualOnePageForEveryPageSize) {
  for (const auto& graph : graph_families()) {
    LaneState whole_state;
    const auto whole = lay_out(graph.commits, whole_state);
    // Size 1 puts a page break after every row, and 50 holds the small graphs in one page.
    for (std::size_t page_size : {1u, 2u, 3u, 5u, 7u, 50u}) {
      LaneState state;
      std::vector<LaneFields> chained;
      for (std::size_t start = 0; start < graph.commits.size(); start += page_size) {
        // The last page may be short: 12 commits in pages of 5 give 5, 5 and 2.
        const std::size_t end = std::min(start + page_size, graph.commits.size());
        const auto page =
            lay_out({graph.commits.begin() + start, graph.commits.begin() + end}, state, start);
        chained.insert(chained.end(), page.begin(), page.end());
      }
      EXPECT_EQ(chained, whole) << graph.name << " in pages of " << page_size;
      // Equal rows are not enough, because a label or a hold that differs may show up only on a
      // later page.
      EXPECT_EQ(state, whole_state) << graph.name << " in pages of " << page_size;
    }
  }
}

// A filtered view of a walk: the shown commits and, in walk order, the hidden ones.
struct FilteredWalk {
  std::vector<HistoryCommit> shown;
  std::vector<HiddenHistoryCommit> hidden;
};

// The position in the whole walk decides what is shown, not the position in the page. The same
// commits are therefore shown however the walk is cut.
FilteredWalk filter_walk(const std::vector<HistoryCommit>& walk, std::size_t begin, std::size_t end,
                         int show_every) {
  FilteredWalk filtered;
  for (std::size_t i = begin; i < end; ++i) {
    if (i % show_every == 0) {
      filtered.shown.push_back(walk[i]);
    } else {
      // The first value is the number of shown commits before the hidden one, counted within this
      // page. It equals the final size of shown for a commit after the last shown one.
      filtered.hidden.push_back({filtered.shown.size(), walk[i].id, walk[i].parents});
    }
  }
  return filtered;
}

// The three lists may differ in length, so the longest one tells how far the state has grown.
std::size_t state_size(const LaneState& state) {
  return std::max({state.lanes.size(), state.labels.size(), state.reusable_at.size()});
}

TEST(AssignHistoryLanes, NoHiddenCommitsGiveTheUnfilteredLayout) {
  for (const auto& graph : graph_families()) {
    LaneState plain_state;
    LaneState filtered_state;
    auto filtered = graph.commits;
    // An empty span must change neither the rows nor the state. Starting at row 3 also checks that
    // this overload numbers its rows from the row it is given.
    assign_history_lanes(filtered, std::span<const HiddenHistoryCommit>{}, filtered_state, 3);
    EXPECT_EQ(lane_fields(filtered), lay_out(graph.commits, plain_state, 3)) << graph.name;
    EXPECT_EQ(filtered_state, plain_state) << graph.name;
  }
}

TEST(AssignHistoryLanes, LanesThroughHiddenCommitsCloseOnALongFilteredHistory) {
  const auto walk = branching_history(5000, 10, 0.08, 2024,
                                      {"main", "origin/main", "develop", "a", "b", "c", "d", "e"});
  LaneState unfiltered_state;
  std::uint64_t width = 0;
  for (const auto& fields : lay_out(walk, unfiltered_state)) {
    width = std::max(width, fields.lane_count);
  }
  // The limits below are multiples of this width, so a narrow graph would make them say little.
  ASSERT_GE(width, 8u);

  // A full page covers 20 * 50 = 1000 commits of the walk and shows 20. The walk has 5001 commits,
  // so a sixth page holds just the root, at index 5000.
  constexpr int kShowEvery = 50;
  constexpr std::size_t kPageSize = 20;
  std::uint64_t widest_row = 0;
  std::size_t largest_state = 0;
  LaneState state;
  std::vector<LaneFields> chained;
  for (std::size_t begin = 0; begin < walk.size(); begin += kPageSize * kShowEvery) {
    const std::size_t end = std::min(walk.size(), begin + kPageSize * kShowEvery);
    auto page = filter_walk(walk, begin, end, kShowEvery);
    // A continued page starts at the raw offset of the walk, as a cursor carries it.
    assign_history_lanes(page.shown, page.hidden, state, begin);
    for (const auto& fields : lane_fields(page.shown)) {
      widest_row = std::max(widest_row, fields.lane_count);
      chained.push_back(fields);
    }
    largest_state = std::max(largest_state, state_size(state));
  }
  // Hiding commits must not widen the graph or let the state grow beyond what the complete walk
  // needs.
  EXPECT_LE(widest_row, width);
  EXPECT_LE(largest_state, width);

  // The same filtered walk read as one page lays out identically.
  auto whole = filter_walk(walk, 0, walk.size(), kShowEvery);
  LaneState whole_state;
  assign_history_lanes(whole.shown, whole.hidden, whole_state, 0);
  EXPECT_EQ(lane_fields(whole.shown), chained);
  // The paged reading passed raw offsets and this one started at 0, so equal holds need both to
  // number their rows alike.
  EXPECT_EQ(whole_state, state);

  // Laid out without the hidden commits, lanes wait forever for commits that never come.
  LaneState blind_state;
  lay_out(whole.shown, blind_state);
  // With a width of at least 8 this asks for more than 32 slots, out of the 101 commits that are
  // shown.
  EXPECT_GT(state_size(blind_state), 4 * width);
}

TEST(AssignHistoryLanes, HiddenCommitsForwardMergeAndCloseLanes) {
  // m (shown) merges a and b; a and b are hidden, a's parent r is shown, b is a root.
  LaneState state;
  std::vector<HistoryCommit> shown{commit("m", {"a", "b"}, {branch("main")}), commit("r", {})};
  // Both entries carry index 1, so they fall after m and before r. The root b closes lane 1, and a
  // hands lane 0 on to r, whose row is then one lane wide.
  const std::vector<HiddenHistoryCommit> hidden{{1, "b", {}}, {1, "a", {"r"}}};
  assign_history_lanes(shown, hidden, state, 0);
  EXPECT_EQ(lane_fields(shown), (std::vector<LaneFields>{{0, {0, 1}, {}, 2}, {0, {}, {}, 1}}));

  // Two lanes waiting for the same hidden commit merge into the lower one.
  LaneState waiting{{"h", "h"}, {"main", "topic"}, {0, 0}};
  std::vector<HistoryCommit> below{commit("p", {})};
  const std::vector<HiddenHistoryCommit> through{{0, "h", {"p"}}};
  assign_history_lanes(below, through, waiting, 9);
  EXPECT_EQ(lane_fields(below), (std::vector<LaneFields>{{0, {}, {}, 1}}));

  // Hidden commits after the last shown one still move the lanes on for the next page.
  LaneState tail;
  std::vector<HistoryCommit> top{commit("t", {"h1"})};
  // Index 1 equals the number of shown commits, which places both after t. Slot 0 waits for h1,
  // then h2, and ends waiting for q.
  const std::vector<HiddenHistoryCommit> after{{1, "h1", {"h2"}}, {1, "h2", {"q"}}};
  assign_history_lanes(top, after, tail, 0);
  EXPECT_EQ(tail.lanes, (std::vector<std::optional<std::string>>{"q"}));
}

}  // namespace
}  // namespace vellumark
