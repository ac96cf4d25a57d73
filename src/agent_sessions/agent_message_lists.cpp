#include "agent_sessions/agent_message_lists.h"

#include <algorithm>
#include <limits>

namespace vellumark::agent_sessions {
namespace {

std::uint64_t saturating_add(std::uint64_t total, std::uint64_t more) {
  return more > std::numeric_limits<std::uint64_t>::max() - total
             ? std::numeric_limits<std::uint64_t>::max()
             : total + more;
}

}  // namespace

void sort_agent_messages(std::vector<AgentMessage>& messages) {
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
      total = saturating_add(total, text->size());
    }
    if (item.agentLabel) total = saturating_add(total, item.agentLabel->size());
    if (item.agentId) total = saturating_add(total, item.agentId->size());
    for (const std::string& path : item.imagePaths) total = saturating_add(total, path.size());
  }
  return total;
}

}  // namespace vellumark::agent_sessions
