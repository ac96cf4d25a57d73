#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace vellumark {

// The oldest Git the backend runs.
inline constexpr std::uint32_t kMinimumGitMajor = 2;
inline constexpr std::uint32_t kMinimumGitMinor = 17;
// How long the "--version" probe of a new executable may take.
inline constexpr std::chrono::milliseconds kGitVersionProbeLimit{10'000};

// The executable that last passed the gate and the first line of its version output.
struct GitStartupCheck {
  std::string executable;
  std::string version_text;
};

// Builds the git base command and checks its executable: refused when older than 2.17 or when
// its version cannot be read. An executable that passed is not probed again until another
// one passes or the check is forgotten.
std::expected<void, std::string> resolve_checked_git_executable();

// The same check for a program already chosen by the git base command.
std::expected<void, std::string> check_git_version_of(const std::string& program);

// What the gate remembers, for the capability evidence.
std::optional<GitStartupCheck> git_startup_check();

// Runs `visit` under the gate's lock with the executable that passed (none when none has), so
// that what it records cannot race a reset.
void with_git_startup_check(const std::function<void(const GitStartupCheck*)>& visit);

// Forgets the executable that passed, so the next git command probes again (tool detection
// reset).
void forget_git_startup_check();

}  // namespace vellumark
