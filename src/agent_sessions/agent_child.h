#pragma once

// The process of a running agent session.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/child_process.h"

namespace vellumark::agent_sessions {

// The agent's process, shared by the session's table entry, its reader and the commands that stop
// it; the pointer itself tells one session's process from a newer one's.
struct AgentChild {
  explicit AgentChild(platform::Child started) : process(std::move(started)) {}
  std::mutex lock;
  platform::Child process;
};

using SharedAgentChild = std::shared_ptr<AgentChild>;

// Ends the process tree unless it was already reaped, and gives how it ended.
platform::ExitStatus end_agent_process(AgentChild& child);

// After the agent's output ended: up to the kill grace for it to exit, then what is left of its
// tree ended, so the reader that waits always ends. Gives how it ended.
platform::ExitStatus wait_for_agent_exit(AgentChild& child);

// The process id, read under the child's lock.
std::uint32_t agent_process_id(AgentChild& child);

}  // namespace vellumark::agent_sessions
