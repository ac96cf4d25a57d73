#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "agent_sessions/agent_message.h"

namespace vellumark::agent_sessions {

// One member of a Codex "changes" object as a changed file: the path is the member's name; its
// "unified_diff" (else "diff") text is counted line by line, each "@@" line opening a hunk,
// "+" and "-" lines counting as additions and deletions ("+++" and "---" headers excepted).
ActivityFileChange summarize_file_change_diff(std::string_view path, const nlohmann::json& change);

}  // namespace vellumark::agent_sessions
