#pragma once

// Running a workflow run again and cancelling one: requests that change GitHub, judged by their
// HTTP status and never retried.

#include <cstdint>
#include <string>

#include "hosting/gh_runners.h"
#include "hosting/workflows/workflow_command_checks.h"

namespace vellumark::hosting {

// POST repos/{}/actions/runs/{}/<segment>: succeeds on 201 only.
GhResult<void> rerun_hosting_workflow_run_work(const std::string& repository, std::uint64_t run_id,
                                               const WorkflowRerunMode& mode);

// POST repos/{}/actions/runs/{}/cancel: succeeds on 202 only.
GhResult<void> cancel_hosting_workflow_run_work(const std::string& repository,
                                                std::uint64_t run_id);

}  // namespace vellumark::hosting
