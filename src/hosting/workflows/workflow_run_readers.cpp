/*
 * Builds run, job, step and job-page records from GitHub's JSON, member by member. Small helpers
 * decide how strict each member is: required, nullable, or lenient, where a wrong type just reads
 * as null. Errors travel upward through `VM_TRY`, so one bad step fails its job, and one bad job
 * fails the page. The job reader also checks that the job belongs to the run that was asked for.
 */
#include "hosting/workflows/workflow_run_readers.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/workflows/github_json_members.h"

namespace vellumark {
namespace {

using Json = nlohmann::ordered_json;

std::string missing(std::string_view label, std::string_view key) {
  return fmt::format("GitHub {} was missing {}.", label, key);
}

// An absent member, a negative number and a value of another type all end in the same "was
// missing" text.
std::expected<std::uint64_t, std::string> required_number(const Json& object,
                                                          std::string_view label,
                                                          std::string_view key) {
  auto number = json_non_negative_integer(json_member(object, key));
  if (!number) return std::unexpected(missing(label, key));
  return *number;
}

// An empty string passes; only absence, null or another type fails.
std::expected<std::string, std::string> required_text(const Json& object, std::string_view label,
                                                      std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || !value->is_string()) return std::unexpected(missing(label, key));
  return value->get<std::string>();
}

// A run's optional text: anything but a string is null.
std::optional<std::string> lenient_text(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// A job's or step's optional text: absent or null is null, another type fails.
std::expected<std::optional<std::string>, std::string> nullable_text(const Json& object,
                                                                     std::string_view label,
                                                                     std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    // With a conclusion of 5, a job fails here with "GitHub returned an unexpected workflow job
    // conclusion.", while a run read through `lenient_text` would just have no conclusion.
    return std::unexpected(fmt::format("GitHub returned an unexpected {} {}.", label, key));
  }
  return value->get<std::string>();
}

// These labels are spliced into the error texts, as in "GitHub workflow run was missing id."
constexpr std::string_view kRun = "workflow run";
constexpr std::string_view kJob = "workflow job";
constexpr std::string_view kStep = "workflow step";

}  // namespace

std::expected<WorkflowRun, std::string> read_workflow_run(const Json& run) {
  WorkflowRun out;
  out.id = VM_TRY(required_number(run, kRun, "id"));
  // Stored as an optional without `VM_TRY`, so a missing or unusable attempt number leaves it
  // empty and the run still reads.
  out.run_attempt = json_non_negative_integer(json_member(run, "run_attempt"));
  out.workflow_id = VM_TRY(required_number(run, kRun, "workflow_id"));
  out.event = VM_TRY(required_text(run, kRun, "event"));
  out.status = VM_TRY(required_text(run, kRun, "status"));
  out.conclusion = lenient_text(run, "conclusion");
  out.branch = VM_TRY(required_text(run, kRun, "head_branch"));
  out.created_at = VM_TRY(required_text(run, kRun, "created_at"));
  out.started_at = lenient_text(run, "run_started_at");
  out.updated_at = VM_TRY(required_text(run, kRun, "updated_at"));
  out.url = VM_TRY(required_text(run, kRun, "html_url"));
  return out;
}

// Name, number and status must be present. The conclusion and both times may be null, as they are
// for a step that has not finished or started.
std::expected<WorkflowStep, std::string> read_workflow_step(const Json& step) {
  WorkflowStep out;
  out.name = VM_TRY(required_text(step, kStep, "name"));
  out.number = VM_TRY(required_number(step, kStep, "number"));
  out.status = VM_TRY(required_text(step, kStep, "status"));
  out.conclusion = VM_TRY(nullable_text(step, kStep, "conclusion"));
  out.started_at = VM_TRY(nullable_text(step, kStep, "started_at"));
  out.completed_at = VM_TRY(nullable_text(step, kStep, "completed_at"));
  return out;
}

std::expected<WorkflowJob, std::string> read_workflow_job(const Json& job, std::uint64_t run_id) {
  WorkflowJob out;
  // Checked before anything else is read, so a job of another run is refused whatever its other
  // members hold. A job without a usable run_id fails as missing instead.
  if (VM_TRY(required_number(job, kJob, "run_id")) != run_id) {
    return std::unexpected(std::string("GitHub returned an unexpected workflow job run ID."));
  }
  // Absent or null steps leave the list empty, which is not an error; an object or a string in
  // their place is. Steps are read before the job's own members, so when both are bad the step's
  // error is the one returned.
  if (const Json* steps = json_member(job, "steps"); steps != nullptr && !steps->is_null()) {
    if (!steps->is_array()) {
      return std::unexpected(std::string("GitHub returned an unexpected workflow steps shape."));
    }
    for (const Json& step : *steps) out.steps.push_back(VM_TRY(read_workflow_step(step)));
  }
  out.id = VM_TRY(required_number(job, kJob, "id"));
  out.name = VM_TRY(required_text(job, kJob, "name"));
  out.status = VM_TRY(required_text(job, kJob, "status"));
  out.conclusion = VM_TRY(nullable_text(job, kJob, "conclusion"));
  out.started_at = VM_TRY(nullable_text(job, kJob, "started_at"));
  out.completed_at = VM_TRY(nullable_text(job, kJob, "completed_at"));
  out.url = VM_TRY(nullable_text(job, kJob, "html_url"));
  return out;
}

// The total is kept as GitHub sent it and is not compared with the number of jobs here: a page
// with 30 jobs and a total of 45 is valid. An empty jobs array is valid too, but an absent one
// fails.
std::expected<RunJobsPage, std::string> read_run_jobs_page(const Json& page, std::uint64_t run_id) {
  RunJobsPage out;
  auto total = json_non_negative_integer(json_member(page, "total_count"));
  if (!total)
    return std::unexpected(std::string("GitHub run jobs response was missing total_count."));
  out.total_count = *total;
  const Json* jobs = json_member(page, "jobs");
  if (jobs == nullptr || !jobs->is_array()) {
    return std::unexpected(std::string("GitHub run jobs response was missing jobs."));
  }
  // Each job is checked against the same `run_id`, and page order is kept.
  for (const Json& job : *jobs) out.jobs.push_back(VM_TRY(read_workflow_job(job, run_id)));
  return out;
}

}  // namespace vellumark
