/*
 * Checks that sessions give back their threads and descriptors by counting the process's own
 * entries under /proc before and after fifty start and end cycles. A warm-up cycle comes first so
 * that one-time setup is part of the baseline. The final counts are polled, since readers may end
 * a little after the stop returns.
 */
#include <gtest/gtest.h>

#include "claude/claude_session_fixture.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::StandInClaude;

// On /proc/self/fd the iterator's own open descriptor is counted too, but equally in each count,
// so comparisons still hold.
std::size_t entries_of(const char* folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(ClaudeSessionResources, ThreadsAndDescriptorsEndWithTheirSessions) {
  StandInClaude claude(testing::stand_in::kReportConversation);
  ClaudeSessions sessions;
  // One cycle first: what the process sets up once (the child guard, the evidence store) stays;
  // its reader is given a moment to end.
  std::size_t threads_before = entries_of("/proc/self/task");
  ASSERT_TRUE(sessions.start(claude.start("cycle")));
  ASSERT_TRUE(sessions.saw("cycle", "session/started"));
  ASSERT_TRUE(stop_claude_code_session(*sessions.registry, "cycle"));
  (void)testing::eventually([&] { return entries_of("/proc/self/task") <= threads_before; },
                            std::chrono::seconds(5));
  std::size_t threads = entries_of("/proc/self/task");
  std::size_t descriptors = entries_of("/proc/self/fd");

  for (int cycle = 0; cycle < 50; ++cycle) {
    std::string id = "cycle-" + std::to_string(cycle);
    ASSERT_TRUE(sessions.start(claude.start(id)));
    // Even cycles wait for the conversation report; odd ones end the session at whatever point its
    // startup has reached.
    if (cycle % 2 == 0) {
      ASSERT_TRUE(sessions.saw(id, "session/started"));
    }
    // Together with the wait above this covers four mixes: cycle 0 waits and interrupts, 1 stops
    // at once, 2 waits and stops, 3 interrupts at once.
    ASSERT_TRUE(cycle % 3 == 0 ? interrupt_claude_code_turn(*sessions.registry, id)
                               : stop_claude_code_session(*sessions.registry, id));
  }
  EXPECT_TRUE(testing::eventually([&] { return entries_of("/proc/self/task") <= threads; }))
      << entries_of("/proc/self/task") << " threads, " << threads << " before";
  EXPECT_TRUE(testing::eventually([&] { return entries_of("/proc/self/fd") <= descriptors; }))
      << entries_of("/proc/self/fd") << " descriptors, " << descriptors << " before";
  EXPECT_TRUE(sessions.registry->session_ids().empty());
}

}  // namespace
}  // namespace vellumark::claude
