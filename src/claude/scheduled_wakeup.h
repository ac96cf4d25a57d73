#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// Claude Code's ScheduleWakeup tool uses of one session that still wait for their result, and
// whether a confirmed wake-up is outstanding.
struct ScheduledWakeupTracker {
  // Bounds what a session that never answers its tool uses can make us hold.
  static constexpr std::size_t kMostTracked = 128;

  // Tool-use id → whether the use asked to stop the loop.
  std::unordered_map<std::string, bool> stop_by_tool_use;
  bool pending = false;
};

// Looks at one parsed stream line: records a main-thread ScheduleWakeup tool use, or settles one
// with its result. Gives the new pending flag when the line confirmed a wake-up or a stop.
std::optional<bool> track_scheduled_wakeup(ScheduledWakeupTracker& tracker,
                                           const nlohmann::ordered_json& line);

}  // namespace vellumark::claude
