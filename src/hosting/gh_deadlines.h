#pragma once

#include <chrono>
#include <optional>

namespace vellumark::hosting {

using GhDuration = std::chrono::milliseconds;

inline constexpr GhDuration kGhCommandDeadline{20'000};
inline constexpr GhDuration kGhApiGetDeadline{20'000};
inline constexpr GhDuration kGhJobLogDeadline{40'000};
// The deadline loop looks at gh this often, so a deadline is kept within one interval.
inline constexpr GhDuration kGhPollInterval{30};

// The deadline a gh run gets: its own, unless a test has set one for every run.
GhDuration gh_deadline(GhDuration fixed);

// Replaces every gh deadline until reset (none restores the fixed ones). For tests.
void override_gh_deadlines(std::optional<GhDuration> deadline);

}  // namespace vellumark::hosting
