/*
 * Feeds transcript lines to track_scheduled_wakeup and checks what it returns and what it leaves
 * in the tracker. A ScheduleWakeup tool use is noted under its id, and the later result with that
 * id settles it: true for a wakeup that was scheduled, false for a loop that was stopped, and no
 * value when nothing was settled. The tracker's pending flag keeps the last settled value, so each
 * test uses a fresh tracker and must send the use before its result.
 */
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/scheduled_wakeup.h"

namespace vellumark::claude {
namespace {

using Json = nlohmann::ordered_json;

// An assistant line with one ScheduleWakeup tool use of the given input.
Json tool_use(const std::string& id, const std::string& input) {
  // Doubled braces are fmt's way of writing a literal brace. The input goes in unquoted as JSON
  // text, so a test can pass an array or a number such as 3e2 exactly as written.
  return Json::parse(fmt::format(
      R"({{"type":"assistant","message":{{"role":"assistant","content":[{{"type":"tool_use","id":"{}","name":"ScheduleWakeup","input":{}}}]}}}})",
      id, input));
}

// A user line with one tool result; `content` is JSON text.
Json tool_result_record(const std::string& id, const std::string& content, bool is_error = false) {
  // fmt writes a bool as true or false, which is valid JSON as it stands. Plain text content has
  // to go through quoted() first, or the parse would throw.
  return Json::parse(fmt::format(
      R"({{"type":"user","message":{{"role":"user","content":[{{"type":"tool_result","tool_use_id":"{}","is_error":{},"content":{}}}]}}}})",
      id, is_error, content));
}

// dump() on a string adds the quotes and the escapes.
std::string quoted(const std::string& text) { return Json(text).dump(); }

// The opening words and the closing "(in 300s)" are both needed for a result to count as
// scheduled.
const std::string kScheduled = quoted("Next wakeup scheduled for 2026-05-01 10:05 (in 300s)");
const std::string kStopped =
    quoted("Loop stopped. There are no further dynamic-loop wakeups scheduled.");

struct WakeupCase {
  std::string name;
  std::string input;
  std::string result;
  bool is_error;
  // True for a wakeup scheduled, false for a loop stopped, and no value when the result must
  // change nothing.
  std::optional<bool> expected;
};

class WakeupResultTest : public ::testing::TestWithParam<WakeupCase> {};

TEST_P(WakeupResultTest, OnlyAMatchingResultOfATrackedUseCounts) {
  const WakeupCase& c = GetParam();
  ScheduledWakeupTracker tracker;
  // A tool use on its own settles nothing; only its result can.
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_use("w1", c.input)), std::nullopt);
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w1", c.result, c.is_error)),
            c.expected);
  // A fresh tracker has nothing pending, so a case that settles nothing must leave the flag false.
  EXPECT_EQ(tracker.pending, c.expected.value_or(false));
  // Settled or not, the use is forgotten after its first result.
  EXPECT_TRUE(tracker.stop_by_tool_use.empty());
  // Sending the same result again finds no use to match, so a repeated line can't settle it twice.
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w1", c.result, c.is_error)),
            std::nullopt);
}

// A use is tracked when stop is true or delaySeconds is a positive integer; 300.0, 3e2 and "300"
// are not integers in JSON terms. The result must then match the kind of use: a schedule needs the
// opening words and a closing "(in Ns)" with N above zero, so "(in +60s)" counts while "(in 0s)"
// and "(in 5 s)" do not. The text may be split over several blocks, with the opening in one and
// the seconds in another.
INSTANTIATE_TEST_SUITE_P(
    Results, WakeupResultTest,
    ::testing::Values(
        WakeupCase{"Scheduled", R"({"delaySeconds":300})", kScheduled, false, true},
        WakeupCase{"ScheduledWithPlus", R"({"delaySeconds":60})",
                   quoted("Next wakeup scheduled for soon (in +60s)"), false, true},
        WakeupCase{
            "ScheduledAsTextBlocks", R"({"delaySeconds":60})",
            R"json([{"type":"text","text":"Next wakeup scheduled for 10:05"},{"type":"text","text":"(in 60s)"}])json",
            false, true},
        WakeupCase{"ZeroSeconds", R"({"delaySeconds":300})",
                   quoted("Next wakeup scheduled for now (in 0s)"), false, std::nullopt},
        WakeupCase{"NotANumber", R"({"delaySeconds":300})",
                   quoted("Next wakeup scheduled for x (in 5 s)"), false, std::nullopt},
        WakeupCase{"NoClosingMark", R"({"delaySeconds":300})",
                   quoted("Next wakeup scheduled for x (in 5)"), false, std::nullopt},
        WakeupCase{"OtherOpening", R"({"delaySeconds":300})",
                   quoted("Wakeup scheduled for x (in 5s)"), false, std::nullopt},
        WakeupCase{"Error", R"({"delaySeconds":300})", kScheduled, true, std::nullopt},
        WakeupCase{"ZeroDelayIsNotTracked", R"({"delaySeconds":0,"stop":false})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"FractionDelayIsNotTracked", R"({"delaySeconds":300.0})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"ExponentDelayIsNotTracked", R"({"delaySeconds":3e2})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"NegativeDelayIsNotTracked", R"({"delaySeconds":-300})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"TextDelayIsNotTracked", R"({"delaySeconds":"300"})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"Stopped", R"({"stop":true})", kStopped, false, false},
        WakeupCase{"StopWithADelay", R"({"stop":true,"delaySeconds":300})", kStopped, false, false},
        WakeupCase{"StopAnsweredWithASchedule", R"({"stop":true})", kScheduled, false,
                   std::nullopt},
        WakeupCase{"ScheduleAnsweredWithAStop", R"({"delaySeconds":300})", kStopped, false,
                   std::nullopt},
        WakeupCase{"StopMustLeadTheText", R"({"stop":true})",
                   quoted("The Loop stopped: no further dynamic-loop wakeups scheduled"), false,
                   std::nullopt},
        WakeupCase{"NonBooleanStopIsFalse", R"({"stop":"yes","delaySeconds":1})", kScheduled, false,
                   true},
        WakeupCase{"ContentOfAnotherShape", R"({"delaySeconds":300})", R"({"text":"x"})", false,
                   std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(ScheduledWakeupTest, AStopClearsAPendingWakeUp) {
  ScheduledWakeupTracker tracker;
  track_scheduled_wakeup(tracker, tool_use("w1", R"({"delaySeconds":300})"));
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w1", kScheduled)), true);
  track_scheduled_wakeup(tracker, tool_use("w2", R"({"stop":true})"));
  // The stop has its own id, w2, yet clears the flag that w1 raised: pending belongs to the
  // tracker, not to one use.
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w2", kStopped)), false);
  EXPECT_FALSE(tracker.pending);
}

TEST(ScheduledWakeupTest, TheLastSettledResultOfALineIsItsValue) {
  ScheduledWakeupTracker tracker;
  track_scheduled_wakeup(tracker, tool_use("w1", R"({"delaySeconds":300})"));
  track_scheduled_wakeup(tracker, tool_use("w2", R"({"stop":true})"));
  // Three results in one line: w1 gives true, w2 gives false, and w3 was never tracked. If w3
  // counted, its text would make the value true. The blocks have no is_error member, which is
  // taken as no error.
  const Json both = Json::parse(fmt::format(
      R"({{"type":"user","message":{{"content":[{{"type":"tool_result","tool_use_id":"w1","content":{}}},{{"type":"tool_result","tool_use_id":"w2","content":{}}},{{"type":"tool_result","tool_use_id":"w3","content":{}}}]}}}})",
      kScheduled, kStopped, kScheduled));
  EXPECT_EQ(track_scheduled_wakeup(tracker, both), false);
  EXPECT_FALSE(tracker.pending);
}

TEST(ScheduledWakeupTest, SubagentLinesAreNotLookedAt) {
  ScheduledWakeupTracker tracker;
  Json use = tool_use("w1", R"({"delaySeconds":300})");
  // This member marks the line as a subagent's, so the use is not noted at all.
  use["parent_tool_use_id"] = "agent-tool";
  track_scheduled_wakeup(tracker, use);
  EXPECT_TRUE(tracker.stop_by_tool_use.empty());
  track_scheduled_wakeup(tracker, tool_use("w2", R"({"delaySeconds":300})"));
  Json result = tool_result_record("w2", kScheduled);
  result["agentId"] = "a1";
  EXPECT_EQ(track_scheduled_wakeup(tracker, result), std::nullopt);
  // The skipped result leaves w2 tracked, so a later result from the main conversation could still
  // settle it.
  EXPECT_EQ(tracker.stop_by_tool_use.size(), 1U);
}

TEST(ScheduledWakeupTest, UsesWithoutAnIdOrInputOrOfOtherToolsAreNotTracked) {
  ScheduledWakeupTracker tracker;
  // In turn: an empty id, an input that is an array, and another tool whose input would otherwise
  // qualify.
  track_scheduled_wakeup(tracker, tool_use("", R"({"delaySeconds":300})"));
  track_scheduled_wakeup(tracker, tool_use("w1", R"([300])"));
  track_scheduled_wakeup(
      tracker,
      Json::parse(
          R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"b1","name":"Bash","input":{"delaySeconds":300}}]}})"));
  EXPECT_TRUE(tracker.stop_by_tool_use.empty());
}

TEST(ScheduledWakeupTest, AtMost128UsesAreTracked) {
  ScheduledWakeupTracker tracker;
  // One use more than the limit, with no results in between to free a place.
  for (int use = 1; use <= 129; ++use) {
    track_scheduled_wakeup(tracker, tool_use(fmt::format("w{}", use), R"({"delaySeconds":300})"));
  }
  EXPECT_EQ(tracker.stop_by_tool_use.size(), ScheduledWakeupTracker::kMostTracked);
  // When the tracker is full the newest use is turned away and the older ones stay: the result for
  // w129 finds nothing, while w1 still settles to true.
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w129", kScheduled)), std::nullopt);
  EXPECT_FALSE(tracker.pending);
  EXPECT_EQ(track_scheduled_wakeup(tracker, tool_result_record("w1", kScheduled)), true);
}

}  // namespace
}  // namespace vellumark::claude
