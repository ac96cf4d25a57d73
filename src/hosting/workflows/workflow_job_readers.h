#pragma once

// Strict readers of GitHub's job and step records: a member missing or of the wrong type fails
// the whole answer with a fixed text, never a partial record.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/workflows/run_details.h"

namespace vellumark::hosting {

// A job of run `run_id`; a job of another run fails.
GhResult<WorkflowJob> read_workflow_job(const Json& job, std::uint64_t run_id);

GhResult<WorkflowStep> read_workflow_step(const Json& step);

// One page of "repos/{}/actions/runs/{}/jobs".
struct RunJobsPage {
  std::uint64_t totalCount = 0;
  std::vector<WorkflowJob> jobs;
};
GhResult<RunJobsPage> read_run_jobs_page(const Json& page, std::uint64_t run_id);

}  // namespace vellumark::hosting
