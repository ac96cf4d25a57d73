#pragma once

// The empty folder an agent session works in when it needs no repository.

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark::agent_sessions {

// "empty-agent-origin" in the application data folder, made with its parents when missing
// (its content is never looked at); gives its full path. A failure is the system's own text.
std::expected<std::string, std::string> prepare_empty_agent_origin_work(
    const std::expected<std::filesystem::path, std::string>& app_data_dir);

}  // namespace vellumark::agent_sessions
