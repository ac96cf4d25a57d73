#pragma once

// Which session an agent started in a folder created, and whether an agent still has a session.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

// The id named by the newest of the agent's 128 most recently changed session files that was
// changed at or after `started_after` (milliseconds since 1970) and holds a record of `cwd`;
// none when `cwd` is no existing absolute folder, or nothing fits.
std::optional<std::string> find_latest_agent_session(std::string_view agent, std::string_view cwd,
                                                     std::uint64_t started_after);

// True when a session file of the agent has exactly this id (a valid agent session id).
bool agent_session_exists(std::string_view agent, std::string_view session_id);

}  // namespace vellumark::agent_sessions
