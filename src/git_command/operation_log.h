#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark {

// Loads the log of past git operations into the process-wide operation log; entries still
// marked as running are closed as failed.
std::expected<void, std::string> load_git_operation_log(const std::filesystem::path& file);

}  // namespace vellumark
