#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/child_command.h"
#include "platform/child_run.h"

namespace vellumark {

// A probe's child: the executable with the tool search path as PATH and no input; output
// piped unless the caller changes it.
platform::ChildCommand probe_command(const std::string& executable);

// Polling every `tick` for at most `limit`; whatever the tool leaves in its group is ended.
platform::ChildRunOptions probe_run_options(std::chrono::milliseconds limit,
                                            std::chrono::milliseconds tick);

// A fresh private folder (0700) for an agent check to run in, never a shared one where planted
// project settings or MCP configuration could run commands. Fails with "Could not start
// {label}: {reason}".
std::expected<std::filesystem::path, std::string> agent_check_folder(std::string_view label);

}  // namespace vellumark
