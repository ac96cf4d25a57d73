/*
 * Builds the view of one repository from three GitHub listings read through the gh executable.
 * Each answer is checked for its outer shape, then its elements are turned into records one by
 * one, and the runs are handed out to the workflows they belong to. The outcome, good or bad, is
 * recorded as evidence before it goes back to the caller.
 */
#include "hosting/repository_view.h"

#include <array>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"
#include "hosting/github_host.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

// The shape failures worded in fetch_repository_view contain one of these ("was missing
// workflows.", "was not an array."), so the texts there and this list have to change together.
constexpr std::array<std::string_view, 2> kUnsupportedWords{"missing", "was not"};
constexpr GhEvidenceRule kRepositoryEvidence{
    .capability = "gh_api_json",
    .supported = "GitHub workflow, run, and pull request response fields passed validation.",
    .unsupported = "GitHub returned an unexpected response shape.",
    .unverified =
        "GitHub API request could not be verified; check sign-in, access, network, or rate "
        "limits.",
    .unsupported_words = kUnsupportedWords,
};

// Every element read in order; the first failure fails the whole list.
template <class Reader>
auto read_all(const nlohmann::json& elements, Reader reader)
    -> std::expected<std::vector<typename decltype(reader(elements))::value_type>, std::string> {
  // The reader returns an expected, and its value_type is the record type the list holds.
  std::vector<typename decltype(reader(elements))::value_type> read;
  read.reserve(elements.size());
  for (const nlohmann::json& element : elements) read.push_back(VM_TRY(reader(element)));
  return read;
}

// Absent and not an array both give null, so the caller reports them with the same message. The
// pointer refers into the answer, which must outlive it.
const nlohmann::json* array_member(const nlohmann::json& answer, std::string_view key) {
  const nlohmann::json* member = find_member(answer, key);
  return member != nullptr && member->is_array() ? member : nullptr;
}

GhResult<HostingRepositoryView> fetch_repository_view(const std::string& gh,
                                                      const std::string& repository) {
  // All three requests are made before any shape is checked, so a failed pull request call is
  // reported even when the workflows answer is malformed too.
  Json workflows_answer = VM_TRY(
      run_gh_api_get(gh, fmt::format("repos/{}/actions/workflows?per_page=100", repository)));
  Json runs_answer =
      VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/actions/runs?per_page=100", repository)));
  Json pulls_answer =
      VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/pulls?state=open&per_page=100", repository)));

  const nlohmann::json* workflows = array_member(workflows_answer, "workflows");
  if (workflows == nullptr) {
    return std::unexpected(std::string("GitHub workflow response was missing workflows."));
  }
  HostingRepositoryView view;
  view.repository = repository;
  view.workflows = VM_TRY(read_all(*workflows, read_workflow));
  const nlohmann::json* runs = array_member(runs_answer, "workflow_runs");
  if (runs == nullptr) {
    return std::unexpected(std::string("GitHub workflow response was missing workflow_runs."));
  }
  // The workflows must already be in the view, since the runs are matched against their ids.
  attach_runs_to_workflows(view.workflows, VM_TRY(read_all(*runs, read_workflow_run)));
  // Unlike the other two listings, this one is a bare array with no object around it.
  if (!pulls_answer.is_array()) {
    return std::unexpected(std::string("GitHub pull request response was not an array."));
  }
  view.pullRequests = VM_TRY(read_all(pulls_answer, read_pull_request_summary));
  return view;
}

}  // namespace

constexpr auto gh_reading(records::Tag<HostingWorkflow>) {
  using W = HostingWorkflow;
  // No entry for runs: they come from another listing and are added by attach_runs_to_workflows.
  return records::describe<W>("workflow", gh_required("id", &W::id), gh_required("name", &W::name),
                              gh_required("path", &W::path), gh_required("state", &W::state),
                              gh_required("html_url", &W::url));
}

std::expected<HostingWorkflow, std::string> read_workflow(const nlohmann::json& element) {
  return read_gh_record<HostingWorkflow>(element);
}

void attach_runs_to_workflows(std::vector<HostingWorkflow>& workflows,
                              const std::vector<WorkflowRun>& runs) {
  for (HostingWorkflow& workflow : workflows) {
    for (const WorkflowRun& run : runs) {
      // Runs are appended, so a second call with the same list would double them. With at most 100
      // of each from the listings, the nested loops make 10,000 comparisons at worst.
      if (run.workflowId == workflow.id) workflow.runs.push_back(run);
    }
  }
}

GhResult<HostingRepositoryView> query_hosting_repository_work(const std::string& repository) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  // The result stays wrapped so that a failure reaches the evidence as well. When gh is not found,
  // the function has returned before this and records nothing.
  auto view = fetch_repository_view(*gh, repository);
  record_gh_result(*gh, kRepositoryEvidence, view);
  return view;
}

}  // namespace vellumark::hosting
