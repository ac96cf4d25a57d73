#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/hosting_provider_kind.h"
#include "hosting/pull_request_summary.h"
#include "hosting/workflow_run.h"

namespace vellumark::hosting {

// One workflow of a repository with its runs among the repository's latest 100.
struct HostingWorkflow {
  std::uint64_t id = 0;
  std::string name;
  std::string path;
  std::string state;
  std::string url;
  std::vector<WorkflowRun> runs;
};

// A repository's workflows with their recent runs, and its open pull requests: the first page
// of 100 of each listing.
struct HostingRepositoryView {
  HostingProviderKind provider = HostingProviderKind::github;
  std::string repository;
  std::vector<HostingWorkflow> workflows;
  std::vector<HostingPullRequestSummary> pullRequests;
};

// One element of the workflows listing, with no runs yet.
std::expected<HostingWorkflow, std::string> read_workflow(const nlohmann::json& element);

// Gives each workflow the runs of its id, in the listing's order; runs of unlisted workflows
// are left out.
void attach_runs_to_workflows(std::vector<HostingWorkflow>& workflows,
                              const std::vector<WorkflowRun>& runs);

// Three REST reads one after the other (workflows, runs, open pull requests); the first
// failure ends it and nothing partial is answered. Records the gh_api_json evidence.
GhResult<HostingRepositoryView> query_hosting_repository_work(const std::string& repository);

}  // namespace vellumark::hosting
