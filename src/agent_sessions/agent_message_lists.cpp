/*
 * Orders, compares and weighs transcript lists for their holders.
 */
#include "agent_sessions/agent_message_lists.h"

#include <algorithm>

#include "agent_sessions/transcript_lines.h"

namespace vellumark::agent_sessions {

void sort_agent_messages(std::vector<AgentMessage>& messages) {
  // Comparing text gives time order only while the timestamps share one format and time zone.
  // Stability matters because items with equal times would otherwise change places.
  std::ranges::stable_sort(messages, {}, &AgentMessage::occurredAt);
}

bool agent_messages_equal(const std::vector<AgentMessage>& left,
                          const std::vector<AgentMessage>& right) {
  return left == right;
}

std::uint64_t estimate_agent_messages_size(const std::vector<AgentMessage>& messages) {
  std::uint64_t total = 0;
  for (const AgentMessage& item : messages) {
    for (const std::string* text : {&item.id, &item.role, &item.text, &item.occurredAt}) {
      // Saturating keeps an enormous list at the largest value, where wrapping would make it look
      // small.
      total = saturating_add(total, text->size());
    }
    if (item.agentLabel) total = saturating_add(total, item.agentLabel->size());
    if (item.agentId) total = saturating_add(total, item.agentId->size());
    for (const std::string& path : item.imagePaths) total = saturating_add(total, path.size());
  }
  return total;
}

}  // namespace vellumark::agent_sessions
