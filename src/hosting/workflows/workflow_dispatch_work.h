#pragma once

// The gh work behind a manual workflow run: the references and environments the start form
// offers, the workflow's definition, and the dispatch itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/gh_runners.h"
#include "hosting/workflows/workflow_dispatch_records.h"

namespace vellumark::hosting {

// Up to ten pages of 100 of "repos/{}/branches" or "repos/{}/tags"; complete when a page came
// back short.
GhResult<WorkflowDispatchReferences> list_repository_references(const std::string& gh,
                                                                const std::string& repository,
                                                                std::string_view collection);

// `gh workflow view <id> --yaml --repo <repository> [--ref <reference>]`.
std::vector<std::string> workflow_view_arguments(const std::string& repository,
                                                 std::uint64_t workflow_id,
                                                 const std::optional<std::string>& reference);

GhResult<WorkflowDispatchReferences> query_workflow_dispatch_tags_work(
    const std::string& repository);

GhResult<WorkflowEnvironments> query_workflow_environments_work(const std::string& repository);

// The workflow file's text at the default branch.
GhResult<std::string> query_workflow_manual_dispatch_work(const std::string& repository,
                                                          std::uint64_t workflow_id);

// The default branch, the workflow file at `reference` (or the default branch) and, without a
// reference, the branches to run on.
GhResult<WorkflowDispatchDefinition> query_workflow_dispatch_definition_work(
    const std::string& repository, std::uint64_t workflow_id,
    const std::optional<std::string>& reference);

// Posts the checked request body; the started run's address when GitHub gave one of this
// repository. A time-out may have started the run, and says so.
GhResult<std::optional<std::string>> dispatch_hosting_workflow_work(const std::string& repository,
                                                                    std::uint64_t workflow_id,
                                                                    const std::string& body);

}  // namespace vellumark::hosting
