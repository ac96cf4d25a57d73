#pragma once

// GitHub Actions runs, jobs and steps as the hosting commands answer them, described once for
// the one writer and the interface's types. Texts from GitHub (states, times, events) are kept
// as GitHub spelled them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/record_fields.h"

namespace vellumark {

struct WorkflowRun {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> run_attempt;
  std::uint64_t workflow_id = 0;
  std::string event;
  std::string status;
  std::optional<std::string> conclusion;
  std::string branch;
  std::string created_at;
  std::optional<std::string> started_at;
  std::string updated_at;
  std::string url;

  friend bool operator==(const WorkflowRun&, const WorkflowRun&) = default;
};

struct WorkflowStep {
  std::string name;
  std::uint64_t number = 0;
  std::string status;
  std::optional<std::string> conclusion;
  std::optional<std::string> started_at;
  std::optional<std::string> completed_at;

  friend bool operator==(const WorkflowStep&, const WorkflowStep&) = default;
};

struct WorkflowJob {
  std::uint64_t id = 0;
  std::string name;
  std::string status;
  std::optional<std::string> conclusion;
  std::optional<std::string> started_at;
  std::optional<std::string> completed_at;
  std::optional<std::string> url;
  std::vector<WorkflowStep> steps;

  friend bool operator==(const WorkflowJob&, const WorkflowJob&) = default;
};

// One run with the jobs of its latest attempt and, when asked for, the workflow files it ran.
struct HostingRunDetails {
  WorkflowRun run;
  std::vector<WorkflowJob> jobs;
  bool jobs_complete = false;
  std::optional<std::string> workflow_source;
  // Reference as written in the workflow file → that file's text, in the order first found.
  records::TextMap reusable_workflow_sources;
};

// A workflow of the repository with its runs among the repository's recent runs.
struct HostingWorkflow {
  std::uint64_t id = 0;
  std::string name;
  std::string path;
  std::string state;
  std::string url;
  std::vector<WorkflowRun> runs;
};

// The tail of a job's plain-text log.
struct HostingJobLog {
  std::string text;
  bool truncated = false;
};

constexpr auto record_description(records::Tag<WorkflowRun>) {
  using R = WorkflowRun;
  return records::describe<R>(
      "WorkflowRun", records::field("id", &R::id), records::field("runAttempt", &R::run_attempt),
      records::field("workflowId", &R::workflow_id), records::field("event", &R::event),
      records::field("status", &R::status), records::field("conclusion", &R::conclusion),
      records::field("branch", &R::branch), records::field("createdAt", &R::created_at),
      records::field("startedAt", &R::started_at), records::field("updatedAt", &R::updated_at),
      records::field("url", &R::url));
}

constexpr auto record_description(records::Tag<WorkflowStep>) {
  using S = WorkflowStep;
  return records::describe<S>(
      "WorkflowStep", records::field("name", &S::name), records::field("number", &S::number),
      records::field("status", &S::status), records::field("conclusion", &S::conclusion),
      records::field("startedAt", &S::started_at), records::field("completedAt", &S::completed_at));
}

constexpr auto record_description(records::Tag<WorkflowJob>) {
  using J = WorkflowJob;
  return records::describe<J>(
      "WorkflowJob", records::field("id", &J::id), records::field("name", &J::name),
      records::field("status", &J::status), records::field("conclusion", &J::conclusion),
      records::field("startedAt", &J::started_at), records::field("completedAt", &J::completed_at),
      records::field("url", &J::url), records::field("steps", &J::steps));
}

constexpr auto record_description(records::Tag<HostingRunDetails>) {
  using D = HostingRunDetails;
  return records::describe<D>(
      "HostingRunDetails", records::field("run", &D::run), records::field("jobs", &D::jobs),
      records::field("jobsComplete", &D::jobs_complete),
      records::field("workflowSource", &D::workflow_source),
      records::field("reusableWorkflowSources", &D::reusable_workflow_sources));
}

constexpr auto record_description(records::Tag<HostingWorkflow>) {
  using W = HostingWorkflow;
  return records::describe<W>("HostingWorkflow", records::field("id", &W::id),
                              records::field("name", &W::name), records::field("path", &W::path),
                              records::field("state", &W::state), records::field("url", &W::url),
                              records::field("runs", &W::runs));
}

constexpr auto record_description(records::Tag<HostingJobLog>) {
  using L = HostingJobLog;
  return records::describe<L>("HostingJobLog", records::field("text", &L::text),
                              records::field("truncated", &L::truncated));
}

}  // namespace vellumark
