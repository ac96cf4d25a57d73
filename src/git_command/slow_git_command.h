#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumark {

// Runs at least this long are written to the diagnostics log while slow-command logging is on.
inline constexpr std::chrono::milliseconds kSlowGitCommandThreshold{250};

// The detail of the record: "slow Git command: {ms} ms, exit {code}, repo {path},
// git -C <repo> {arguments}", credentials in URLs masked.
std::string slow_git_command_detail(const std::filesystem::path& repository,
                                    const std::vector<std::string>& arguments,
                                    std::chrono::nanoseconds duration,
                                    std::optional<std::uint32_t> exit_code);

// Writes one "slow_git_command" record for a run of 250 ms or more while the switch is on.
void log_slow_git_command(const std::filesystem::path& repository,
                          const std::vector<std::string>& arguments,
                          std::chrono::nanoseconds duration,
                          std::optional<std::uint32_t> exit_code);

}  // namespace vellumark
