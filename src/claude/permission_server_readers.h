#pragma once

#include <cstddef>
#include <functional>

#include <nlohmann/json.hpp>

#include "claude/permission_server_queue.h"

namespace vellumark::claude {

// Reads `fd` line by line (a line feed ends a line, a carriage return before it is dropped)
// and hands each line that parses as JSON to `take`, which answers false to stop. Returns at
// the end of the stream, on a read error or a line that is not UTF-8, when `take` says stop,
// or when `wake` becomes readable.
void read_json_lines(int fd, int wake, std::size_t read_size,
                     const std::function<bool(nlohmann::json)>& take);

// The reader of standard input: every JSON value as a client message, then InputClosed.
void read_mcp_input(int input, int wake, PermissionServerQueue& queue);

// The reader of the bridge: every object whose "type" is "response", then InputClosed.
void read_bridge_response(int bridge, int wake, PermissionServerQueue& queue);

}  // namespace vellumark::claude
