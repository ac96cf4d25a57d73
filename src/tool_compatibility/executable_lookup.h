#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/argument_types.h"

namespace vellumark {

// Finds every program of the backend but git. A configured location (trimmed) wins over the
// bare name: with a "/" in it, it names the file itself (a relative one against the current
// folder) and nothing is searched; a bare name is looked for in the folders of the tool search
// path. Only a regular file with an execute bit counts (links followed).
std::optional<std::string> resolve_tool_executable(std::string_view configured,
                                                   std::string_view name);

// An agent program the user switched on, found from its configured location or its name; none
// for an agent switched off (nothing is looked up).
std::optional<std::string> enabled_agent_executable(
    const contract::AgentProviderDetectionSettings& agent, std::string_view name);

// The GitHub CLI: the configured gh path, untouched, when it is an executable file (a configured
// path that is gone gives nothing, never another gh); else "gh" on the tool search path.
std::optional<std::string> locate_gh_executable();

}  // namespace vellumark
