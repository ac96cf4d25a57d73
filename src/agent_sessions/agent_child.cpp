/*
 * Ends, awaits and identifies an agent's process, sharing one lock between threads.
 */
#include "agent_sessions/agent_child.h"

namespace vellumark::agent_sessions {

platform::ExitStatus end_agent_process(AgentChild& child) {
  std::lock_guard guard(child.lock);
  // A reaped process's id may already belong to another process, so only the kept status is
  // returned.
  if (child.process.reaped()) return *child.process.status();
  return child.process.end_tree();
}

platform::ExitStatus wait_for_agent_exit(AgentChild& child) {
  return child.process.wait_for_exit(platform::kProcessTreeKillGrace, &child.lock);
}

std::uint32_t agent_process_id(AgentChild& child) {
  std::lock_guard guard(child.lock);
  return static_cast<std::uint32_t>(child.process.pid());
}

}  // namespace vellumark::agent_sessions
