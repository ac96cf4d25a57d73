/*
 * Tests sorting, comparing and estimating the size of message lists held in memory. Messages are
 * built with designated initializers, so a field left out keeps its default, and sorted lists are
 * compared by their ids.
 */
#include "agent_sessions/agent_message_lists.h"

#include <gtest/gtest.h>

namespace vellumark::agent_sessions {
namespace {

std::vector<std::string> ids_of(const std::vector<AgentMessage>& messages) {
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  for (const AgentMessage& item : messages) ids.push_back(item.id);
  return ids;
}

// Messages "b" and "a" share a time and stay in that order, so the sort has to be stable. An empty
// time comes first, "2026-01" precedes the longer texts it begins, and "é" comes last because its
// first byte, 0xC3, is above any digit.
TEST(AgentMessageLists, OrderIsByTimeBytesKeepingTheOrderOfEqualTimes) {
  std::vector<AgentMessage> messages{
      {.id = "late", .occurredAt = "2026-01-02"},
      {.id = "b", .occurredAt = "2026-01-01"},
      {.id = "none"},
      {.id = "prefix", .occurredAt = "2026-01"},
      {.id = "a", .occurredAt = "2026-01-01"},
      {.id = "accented", .occurredAt = "é"},
      {.id = "none too"},
  };
  sort_agent_messages(messages);
  EXPECT_EQ(ids_of(messages),
            (std::vector<std::string>{"none", "none too", "prefix", "b", "a", "late", "accented"}));
}

TEST(AgentMessageLists, ListsAreEqualOnlyWhenEveryFieldOfEveryItemIs) {
  const AgentMessage change{.id = "p", .activityFiles = {{.path = "a", .hunks = {{.index = 0}}}}};
  // The copy differs in one number inside a hunk, so the comparison has to reach that deep.
  AgentMessage other_hunk = change;
  other_hunk.activityFiles[0].hunks[0].deletions = 1;
  AgentMessage inactive = change;
  inactive.agentActive = false;
  EXPECT_TRUE(agent_messages_equal({change}, {change}));
  EXPECT_FALSE(agent_messages_equal({change}, {other_hunk}));
  EXPECT_FALSE(agent_messages_equal({change}, {inactive}));
  EXPECT_FALSE(agent_messages_equal({change}, {change, change}));
}

TEST(AgentMessageLists, TheSizeEstimateCountsNamesTextsAndImagePathsOnly) {
  const std::vector<AgentMessage> messages{
      {.id = "id",       // 2
       .role = "user",   // 4
       .text = "hello",  // 5
       .activityTitle = "not counted",
       .activityOutput = "not counted",
       .activityFiles = {{.path = "not counted"}},
       .imagePaths = {"/a.png", "/b"},  // 6 + 2
       .agentLabel = "Claude · x",      // 11 bytes
       .agentId = "x",                  // 1
       .occurredAt = "T"},              // 1
      {.id = "i", .role = "activity"},  // 1 + 8
  };
  // The first message gives 2+4+5+6+2+11+1+1 = 32 and the second 9.
  EXPECT_EQ(estimate_agent_messages_size(messages), 41u);
  EXPECT_EQ(estimate_agent_messages_size({}), 0u);
}

}  // namespace
}  // namespace vellumark::agent_sessions
