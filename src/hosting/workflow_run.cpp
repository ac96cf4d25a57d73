/*
 * Turns one run record from GitHub into a WorkflowRun by way of a table that pairs GitHub's keys
 * with the struct's members.
 */
#include "hosting/workflow_run.h"

#include "hosting/gh_record_reading.h"

namespace vellumark::hosting {

constexpr auto gh_reading(records::Tag<WorkflowRun>) {
  using R = WorkflowRun;
  // The lenient entries are exactly the std::optional members; conclusion, for one, is null until
  // a run has finished.
  return records::describe<R>(
      "workflow run", gh_required("id", &R::id), gh_lenient("run_attempt", &R::runAttempt),
      gh_required("workflow_id", &R::workflowId), gh_required("event", &R::event),
      gh_required("status", &R::status), gh_lenient("conclusion", &R::conclusion),
      gh_required("head_branch", &R::branch), gh_required("created_at", &R::createdAt),
      gh_lenient("run_started_at", &R::startedAt), gh_required("updated_at", &R::updatedAt),
      gh_required("html_url", &R::url));
}

std::expected<WorkflowRun, std::string> read_workflow_run(const nlohmann::json& record) {
  return read_gh_record<WorkflowRun>(record);
}

}  // namespace vellumark::hosting
