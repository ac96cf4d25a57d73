#include "hosting/workflow_run.h"

#include "errors/try.h"
#include "hosting/gh_json_fields.h"

namespace vellumark::hosting {
namespace {

constexpr std::string_view kWorkflowRunLabel = "workflow run";

std::optional<std::uint64_t> optional_u64_field(const nlohmann::json& object,
                                                std::string_view key) {
  const nlohmann::json* member = find_member(object, key);
  if (member == nullptr || !member->is_number_unsigned()) return std::nullopt;
  return member->get<std::uint64_t>();
}

}  // namespace

std::expected<WorkflowRun, std::string> read_workflow_run(const nlohmann::json& record) {
  WorkflowRun run;
  run.id = VM_TRY(require_u64_field(record, "id", kWorkflowRunLabel));
  run.runAttempt = optional_u64_field(record, "run_attempt");
  run.workflowId = VM_TRY(require_u64_field(record, "workflow_id", kWorkflowRunLabel));
  run.event = VM_TRY(require_string_field(record, "event", kWorkflowRunLabel));
  run.status = VM_TRY(require_string_field(record, "status", kWorkflowRunLabel));
  run.conclusion = optional_string_field(record, "conclusion");
  run.branch = VM_TRY(require_string_field(record, "head_branch", kWorkflowRunLabel));
  run.createdAt = VM_TRY(require_string_field(record, "created_at", kWorkflowRunLabel));
  run.startedAt = optional_string_field(record, "run_started_at");
  run.updatedAt = VM_TRY(require_string_field(record, "updated_at", kWorkflowRunLabel));
  run.url = VM_TRY(require_string_field(record, "html_url", kWorkflowRunLabel));
  return run;
}

}  // namespace vellumark::hosting
