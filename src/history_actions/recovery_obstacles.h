#pragma once

// What stands in the way of a recovery action beyond git's own refusals, as one read for the
// plan and the execution alike: lock files another git holds (or a killed one left), a step
// git began and never recorded (continue would leave its commit out), and the files that step
// left in the working tree (abort would fail on them, or keep them).

#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "history_actions/commit_action_records.h"
#include "history_actions/interrupted_step.h"
#include "records/command_arguments.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct RecoveryObstacles {
  std::optional<StepInProgress> step;
  std::optional<RecoveryCommit> interrupted_step;  // the step, when git never recorded it
  std::vector<std::string> leftover_paths;
  std::vector<std::string> held_locks;
};

Result<RecoveryObstacles> read_recovery_obstacles(const RepositorySnapshot& snapshot);

// The refusal of the action in that state; none when nothing stands in its way.
std::optional<AppError> obstacle_refusal(const RecoveryObstacles& obstacles,
                                         contract::OperationRecoveryAction action,
                                         RepositoryState state);

}  // namespace vellumark
