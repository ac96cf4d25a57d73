#pragma once

// What the MCP server actions and listings answer while the Claude session is not running.

#include <string>

namespace vellumark::testing {

inline const std::string kNotRunning =
    "Claude session is not running. Wait for it to start, then refresh MCP servers.";

}  // namespace vellumark::testing
