#pragma once

#include <cstdint>
#include <vector>

#include "agent_sessions/agent_message.h"

namespace vellumark::agent_sessions {

// Orders a transcript by occurredAt, byte by byte, keeping the order of equal times (an item
// without a time comes before all others).
void sort_agent_messages(std::vector<AgentMessage>& messages);

// Same length and every item equal in every field, files, hunks and image paths included.
bool agent_messages_equal(const std::vector<AgentMessage>& left,
                          const std::vector<AgentMessage>& right);

// What a list costs a cache, roughly: the bytes of each item's id, role, text, occurredAt,
// agent label and id and image paths (activity texts and files are not counted). Saturates.
std::uint64_t estimate_agent_messages_size(const std::vector<AgentMessage>& messages);

}  // namespace vellumark::agent_sessions
