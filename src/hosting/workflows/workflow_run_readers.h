#pragma once

// Strict readers of GitHub's run, job and step records: a member missing or of the wrong type
// fails the whole answer with a fixed text, never a partial record.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/workflows/workflow_run_records.h"

namespace vellumark {

// A run of "repos/{}/actions/runs/{}" or of a "workflow_runs" listing. Optional members of
// another type read as null; they never fail a run.
std::expected<WorkflowRun, std::string> read_workflow_run(const nlohmann::ordered_json& run);

// A job of run `run_id`; a job of another run fails.
std::expected<WorkflowJob, std::string> read_workflow_job(const nlohmann::ordered_json& job,
                                                          std::uint64_t run_id);

std::expected<WorkflowStep, std::string> read_workflow_step(const nlohmann::ordered_json& step);

// One page of "repos/{}/actions/runs/{}/jobs".
struct RunJobsPage {
  std::uint64_t total_count = 0;
  std::vector<WorkflowJob> jobs;
};
std::expected<RunJobsPage, std::string> read_run_jobs_page(const nlohmann::ordered_json& page,
                                                           std::uint64_t run_id);

}  // namespace vellumark
