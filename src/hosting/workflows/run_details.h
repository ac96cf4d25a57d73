#pragma once

// One GitHub Actions run with the jobs and steps of its latest attempt and, when asked for, the
// workflow files it ran.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/workflow_run.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

struct WorkflowStep {
  std::string name;
  std::uint64_t number = 0;
  std::string status;
  std::optional<std::string> conclusion;
  std::optional<std::string> startedAt;
  std::optional<std::string> completedAt;

  friend bool operator==(const WorkflowStep&, const WorkflowStep&) = default;
};

struct WorkflowJob {
  std::uint64_t id = 0;
  std::string name;
  std::string status;
  std::optional<std::string> conclusion;
  std::optional<std::string> startedAt;
  std::optional<std::string> completedAt;
  std::optional<std::string> url;
  std::vector<WorkflowStep> steps;

  friend bool operator==(const WorkflowJob&, const WorkflowJob&) = default;
};

struct HostingRunDetails {
  WorkflowRun run;
  std::vector<WorkflowJob> jobs;
  // The jobs collected reached the total GitHub reported.
  bool jobsComplete = false;
  std::optional<std::string> workflowSource;
  // Reference as written in the workflow file → that file's text, in the order first found.
  records::TextMap reusableWorkflowSources;
};

// The run, up to ten pages of 100 of its latest attempt's jobs and, with `include_sources`, the
// workflow file at the run's commit with up to eight reusable workflows it calls. Records the
// run details evidence after gh was found.
GhResult<HostingRunDetails> query_hosting_run_details_work(const std::string& repository,
                                                           std::uint64_t run_id,
                                                           bool include_sources);

// The run's workflow file and the reusable ones it calls, from the run's GitHub record; none
// and an empty map when the file cannot be had. Never fails.
struct WorkflowSources {
  std::optional<std::string> workflowSource;
  records::TextMap reusableWorkflowSources;
};
WorkflowSources read_workflow_sources(const std::string& gh, const std::string& repository,
                                      const Json& run_record);

}  // namespace vellumark::hosting
