#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace vellumark {

// Ends a child that others share under a lock (an agent process): nothing when it has already
// ended, otherwise its whole tree is ended and it is reaped. `label` names it in messages
// ("Claude Code", "Codex app-server").
std::expected<void, std::string> stop_child_process(std::mutex& lock, platform::Child& child,
                                                    std::string_view label);

}  // namespace vellumark
