#include "hosting/workflows/workflow_job_readers.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"

namespace vellumark::hosting {
namespace {

constexpr std::string_view kJob = "workflow job";
constexpr std::string_view kStep = "workflow step";

// A job's or step's optional text: absent or null is null, another type fails the record.
GhResult<std::optional<std::string>> nullable_text(const Json& object, std::string_view label,
                                                   std::string_view key) {
  const Json* value = find_member(object, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    return std::unexpected(fmt::format("GitHub returned an unexpected {} {}.", label, key));
  }
  return value->get<std::string>();
}

}  // namespace

GhResult<WorkflowStep> read_workflow_step(const Json& step) {
  WorkflowStep out;
  out.name = VM_TRY(require_string_field(step, "name", kStep));
  out.number = VM_TRY(require_u64_field(step, "number", kStep));
  out.status = VM_TRY(require_string_field(step, "status", kStep));
  out.conclusion = VM_TRY(nullable_text(step, kStep, "conclusion"));
  out.startedAt = VM_TRY(nullable_text(step, kStep, "started_at"));
  out.completedAt = VM_TRY(nullable_text(step, kStep, "completed_at"));
  return out;
}

GhResult<WorkflowJob> read_workflow_job(const Json& job, std::uint64_t run_id) {
  WorkflowJob out;
  if (VM_TRY(require_u64_field(job, "run_id", kJob)) != run_id) {
    return std::unexpected(std::string("GitHub returned an unexpected workflow job run ID."));
  }
  if (const Json* steps = find_member(job, "steps"); steps != nullptr && !steps->is_null()) {
    if (!steps->is_array()) {
      return std::unexpected(std::string("GitHub returned an unexpected workflow steps shape."));
    }
    for (const Json& step : *steps) out.steps.push_back(VM_TRY(read_workflow_step(step)));
  }
  out.id = VM_TRY(require_u64_field(job, "id", kJob));
  out.name = VM_TRY(require_string_field(job, "name", kJob));
  out.status = VM_TRY(require_string_field(job, "status", kJob));
  out.conclusion = VM_TRY(nullable_text(job, kJob, "conclusion"));
  out.startedAt = VM_TRY(nullable_text(job, kJob, "started_at"));
  out.completedAt = VM_TRY(nullable_text(job, kJob, "completed_at"));
  out.url = VM_TRY(nullable_text(job, kJob, "html_url"));
  return out;
}

GhResult<RunJobsPage> read_run_jobs_page(const Json& page, std::uint64_t run_id) {
  RunJobsPage out;
  const Json* total = find_member(page, "total_count");
  if (total == nullptr || !total->is_number_unsigned()) {
    return std::unexpected(std::string("GitHub run jobs response was missing total_count."));
  }
  out.totalCount = total->get<std::uint64_t>();
  const Json* jobs = find_member(page, "jobs");
  if (jobs == nullptr || !jobs->is_array()) {
    return std::unexpected(std::string("GitHub run jobs response was missing jobs."));
  }
  for (const Json& job : *jobs) out.jobs.push_back(VM_TRY(read_workflow_job(job, run_id)));
  return out;
}

}  // namespace vellumark::hosting
