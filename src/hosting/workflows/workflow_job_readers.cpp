/*
 * Reads a page of a run's jobs from GitHub's JSON into the program's structs, going from the page
 * to each job and from each job to its steps. Simple members are copied by the descriptions, while
 * the run id, the steps and the page's own members are checked by hand. An error at any depth
 * travels up through `VM_TRY` and fails the whole page, so no partly read page is returned.
 */
#include "hosting/workflows/workflow_job_readers.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"

namespace vellumark::hosting {

// Uses GitHub's snake_case names, unlike the camelCase ones written for the interface. Members
// declared nullable are the ones held as `std::optional`, so a step still under way can lack a
// conclusion or an end time.
constexpr auto gh_reading(records::Tag<WorkflowStep>) {
  using S = WorkflowStep;
  return records::describe<S>(
      "workflow step", gh_required("name", &S::name), gh_required("number", &S::number),
      gh_required("status", &S::status), gh_nullable("conclusion", &S::conclusion),
      gh_nullable("started_at", &S::startedAt), gh_nullable("completed_at", &S::completedAt));
}

// The members after the run id and the steps, which are read by hand.
constexpr auto gh_reading(records::Tag<WorkflowJob>) {
  using J = WorkflowJob;
  return records::describe<J>(
      "workflow job", gh_required("id", &J::id), gh_required("name", &J::name),
      gh_required("status", &J::status), gh_nullable("conclusion", &J::conclusion),
      gh_nullable("started_at", &J::startedAt), gh_nullable("completed_at", &J::completedAt),
      gh_nullable("html_url", &J::url));
}

GhResult<WorkflowStep> read_workflow_step(const Json& step) {
  return read_gh_record<WorkflowStep>(step);
}

GhResult<WorkflowJob> read_workflow_job(const Json& job, std::uint64_t run_id) {
  WorkflowJob out;
  // Checked before the rest of the job is read. One job with another run's id fails the page, so
  // jobs of different runs are never mixed.
  if (VM_TRY(require_u64_field(job, "run_id", "workflow job")) != run_id) {
    return std::unexpected(std::string("GitHub returned an unexpected workflow job run ID."));
  }
  // Absent and null steps both leave the list empty; any other value that isn't an array is an
  // error.
  if (const Json* steps = find_member(job, "steps"); steps != nullptr && !steps->is_null()) {
    if (!steps->is_array()) {
      return std::unexpected(std::string("GitHub returned an unexpected workflow steps shape."));
    }
    for (const Json& step : *steps) out.steps.push_back(VM_TRY(read_workflow_step(step)));
  }
  VM_TRY(read_gh_members(job, out));
  return out;
}

GhResult<RunJobsPage> read_run_jobs_page(const Json& page, std::uint64_t run_id) {
  RunJobsPage out;
  const Json* total = find_member(page, "total_count");
  // Only a non-negative JSON integer passes: -1, 2.5 and the string "57" are all refused.
  if (total == nullptr || !total->is_number_unsigned()) {
    return std::unexpected(std::string("GitHub run jobs response was missing total_count."));
  }
  // Kept exactly as GitHub gave it and not compared with the jobs on this page: with a total of
  // 250, a page of 100 is normal.
  out.totalCount = total->get<std::uint64_t>();
  const Json* jobs = find_member(page, "jobs");
  if (jobs == nullptr || !jobs->is_array()) {
    return std::unexpected(std::string("GitHub run jobs response was missing jobs."));
  }
  for (const Json& job : *jobs) out.jobs.push_back(VM_TRY(read_workflow_job(job, run_id)));
  return out;
}

}  // namespace vellumark::hosting
