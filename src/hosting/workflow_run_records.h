#pragma once

// The JSON form of a workflow run, described once for the writer and the interface's types.

#include "hosting/workflow_run.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<WorkflowRun>) {
  using R = WorkflowRun;
  return records::describe<R>(
      "WorkflowRun", records::field("id", &R::id), records::field("runAttempt", &R::runAttempt),
      records::field("workflowId", &R::workflowId), records::field("event", &R::event),
      records::field("status", &R::status), records::field("conclusion", &R::conclusion),
      records::field("branch", &R::branch), records::field("createdAt", &R::createdAt),
      records::field("startedAt", &R::startedAt), records::field("updatedAt", &R::updatedAt),
      records::field("url", &R::url));
}

}  // namespace vellumark::hosting
