/*
 * Pairs JSON member names with the struct members that hold them, for a step, a job and a whole
 * run. The descriptions are overloads of one constexpr function told apart by their `records::Tag`
 * argument, so the type alone picks the right one at compile time. They nest as the structs do: a
 * run holds jobs and a job holds steps. The strings are the JSON contract, so changing one changes
 * the output even when the struct stays as it is.
 */
#pragma once

// The JSON form of a run's details, described once for the writer and the interface's types.

#include "hosting/workflow_run_records.h"
#include "hosting/workflows/run_details.h"
#include "records/record_fields.h"

namespace vellumark::hosting {

constexpr auto record_description(records::Tag<WorkflowStep>) {
  using S = WorkflowStep;
  return records::describe<S>(
      "WorkflowStep", records::field("name", &S::name), records::field("number", &S::number),
      records::field("status", &S::status), records::field("conclusion", &S::conclusion),
      records::field("startedAt", &S::startedAt), records::field("completedAt", &S::completedAt));
}

constexpr auto record_description(records::Tag<WorkflowJob>) {
  using J = WorkflowJob;
  return records::describe<J>(
      "WorkflowJob", records::field("id", &J::id), records::field("name", &J::name),
      records::field("status", &J::status), records::field("conclusion", &J::conclusion),
      records::field("startedAt", &J::startedAt), records::field("completedAt", &J::completedAt),
      records::field("url", &J::url), records::field("steps", &J::steps));
}

constexpr auto record_description(records::Tag<HostingRunDetails>) {
  using D = HostingRunDetails;
  return records::describe<D>(
      "HostingRunDetails", records::field("run", &D::run), records::field("jobs", &D::jobs),
      records::field("jobsComplete", &D::jobsComplete),
      records::field("workflowSource", &D::workflowSource),
      records::field("reusableWorkflowSources", &D::reusableWorkflowSources));
}

}  // namespace vellumark::hosting
