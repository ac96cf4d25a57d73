/*
 * Runs gh for the manual start of a workflow and records how each request went as evidence for a
 * named capability. The public queries share one path: find gh, do the request in a helper, record
 * the result whether it succeeded or failed, then return it. Helpers leave at the first error
 * through `VM_TRY`, while the queries hold the result in a variable so that a failure is recorded
 * too. When gh is not found, the query ends before any evidence is written. The dispatch differs,
 * because an accepted request can still bring an answer that can't be read.
 */
#include "hosting/workflows/workflow_dispatch_work.h"

#include <array>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/workflows/workflow_answers.h"
#include "hosting/workflows/workflow_listing_pages.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

// Ten pages of 100: at most 1,000 references or environments.
constexpr int kPages = 10;
// Used both in the request and in the test for a short page. The two must agree: if the request
// asked for fewer, even a full page would look like the last one.
constexpr std::size_t kDispatchPageSize = 100;

constexpr std::string_view kDefinitionUnverified =
    "GitHub workflow definition could not be checked; verify sign-in, access, and CLI support.";
// "incomplete" also occurs in the pagination failure that `list_environments` returns.
constexpr std::array<std::string_view, 3> kEnvironmentShapeWords{"missing", "invalid",
                                                                 "incomplete"};

constexpr GhEvidenceRule kTagsEvidence{
    .capability = "gh_workflow_tags",
    .supported = "Repository tag names and pagination passed validation.",
    .unsupported = "",
    .unverified = "Repository tags could not be verified; check access, network, or CLI support.",
    .unsupported_words = {},
};
constexpr GhEvidenceRule kEnvironmentsEvidence{
    .capability = "gh_workflow_environments",
    .supported = "Repository environment names and pagination passed validation.",
    .unsupported =
        "Repository environments could not be verified; check access, network, or the response "
        "shape.",
    .unverified =
        "Repository environments could not be verified; check access, network, or the response "
        "shape.",
    .unsupported_words = kEnvironmentShapeWords,
};
// Shares its capability name with `kDefinitionEvidence`, so both definition queries report under
// one name. They differ in what success shows: this one says nothing about the default branch.
constexpr GhEvidenceRule kManualDispatchEvidence{
    .capability = "gh_workflow_definition",
    .supported = "GitHub workflow definition was available.",
    .unsupported = "",
    .unverified = kDefinitionUnverified,
    .unsupported_words = {},
};
constexpr GhEvidenceRule kDefinitionEvidence{
    .capability = "gh_workflow_definition",
    .supported = "GitHub workflow definition and repository default branch were available.",
    .unsupported = kDefinitionUnverified,
    .unverified = kDefinitionUnverified,
    .unsupported_words = kNotSupported,
};
constexpr GhEvidenceRule kDispatchEvidence{
    .capability = "gh_workflow_dispatch",
    .supported = "GitHub accepted a workflow dispatch request.",
    .unsupported =
        "GitHub workflow dispatch could not be verified. Check CLI support, sign-in, "
        "and access.",
    .unverified =
        "GitHub workflow dispatch could not be verified. Check CLI support, sign-in, "
        "and access.",
    .unsupported_words = kNotSupported,
};

// Turns a missing executable into an error value, so callers can leave through `VM_TRY` before
// they have a path to record evidence against.
GhResult<std::string> located_gh() {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  return *gh;
}

GhResult<std::string> workflow_definition(const std::string& gh, const std::string& repository,
                                          std::uint64_t workflow_id,
                                          const std::optional<std::string>& reference) {
  std::string output =
      VM_TRY(run_gh_command(gh, workflow_view_arguments(repository, workflow_id, reference),
                            std::nullopt, GhRequestKind::Read));
  return read_workflow_definition(output);
}

GhResult<WorkflowEnvironments> list_environments(const std::string& gh,
                                                 const std::string& repository) {
  WorkflowEnvironments environments;
  for (int page = 1; page <= kPages; ++page) {
    Json answer = VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/environments?per_page={}&page={}",
                                                        repository, kDispatchPageSize, page)));
    EnvironmentPage read = VM_TRY(read_environment_page(answer));
    bool brought_names = !read.names.empty();
    for (std::string& name : read.names) environments.names.push_back(std::move(name));
    // The end is known from GitHub's total, not from a short page. With a total of 250 and full
    // pages, the count goes 100, 200, 250 and the third page completes the list. A total of 0
    // completes on the first page with no names.
    if (environments.names.size() >= read.totalCount) {
      environments.complete = true;
      return environments;
    }
    // An empty page while names are still owed would only be followed by more of the same, so the
    // listing fails rather than pass for a full one. This must come after the total test, or a
    // repository without environments would fail.
    if (!brought_names) {
      return std::unexpected(std::string("GitHub environment pagination was incomplete."));
    }
  }
  // Reached after ten pages that didn't meet the total: the names so far are returned as a success
  // with `complete` still false.
  return environments;
}

GhResult<WorkflowDispatchDefinition> dispatch_definition(
    const std::string& gh, const std::string& repository, std::uint64_t workflow_id,
    const std::optional<std::string>& reference) {
  WorkflowDispatchDefinition definition;
  // The repository is asked for first, and its default branch is required even when `reference` is
  // given. A failure here means the workflow file is never requested.
  Json answer = VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}", repository)));
  definition.defaultBranch = VM_TRY(require_string_field(answer, "default_branch", "repository"));
  if (definition.defaultBranch.empty()) {
    return std::unexpected(std::string("GitHub repository default branch was empty."));
  }
  definition.workflowYaml = VM_TRY(workflow_definition(gh, repository, workflow_id, reference));
  // With a reference already chosen the branch listing is skipped, which saves up to ten requests
  // and leaves the list empty and its flag false. Without one, a failed listing fails the whole
  // definition, although the file was read.
  if (!reference) {
    WorkflowDispatchReferences branches =
        VM_TRY(list_repository_references(gh, repository, "branches"));
    definition.references = std::move(branches.references);
    definition.referencesComplete = branches.referencesComplete;
  }
  return definition;
}

}  // namespace

// `collection` goes into the request path and also tells the page reader what it is reading, so
// the same loop serves branches and tags.
GhResult<WorkflowDispatchReferences> list_repository_references(const std::string& gh,
                                                                const std::string& repository,
                                                                std::string_view collection) {
  WorkflowDispatchReferences listing;
  for (int page = 1; page <= kPages; ++page) {
    Json answer =
        VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/{}?per_page={}&page={}", repository,
                                              collection, kDispatchPageSize, page)));
    std::vector<WorkflowDispatchReference> references =
        VM_TRY(read_reference_page(answer, collection));
    // No total is compared here, so only a page below 100 proves the end. 250 references take
    // pages of 100, 100 and 50; exactly 100 take a second, empty page. Exactly 1,000 fill all ten
    // pages and leave the flag false, since no short page was seen.
    bool short_page = references.size() < kDispatchPageSize;
    for (WorkflowDispatchReference& reference : references) {
      listing.references.push_back(std::move(reference));
    }
    if (short_page) {
      listing.referencesComplete = true;
      break;
    }
  }
  return listing;
}

std::vector<std::string> workflow_view_arguments(const std::string& repository,
                                                 std::uint64_t workflow_id,
                                                 const std::optional<std::string>& reference) {
  // Each word is an element of its own, so the value after "--ref" stays one argument whatever
  // characters it holds.
  std::vector<std::string> arguments{"workflow", "view",   std::to_string(workflow_id),
                                     "--yaml",   "--repo", repository};
  if (reference) {
    arguments.emplace_back("--ref");
    arguments.push_back(*reference);
  }
  return arguments;
}

GhResult<WorkflowDispatchReferences> query_workflow_dispatch_tags_work(
    const std::string& repository) {
  std::string gh = VM_TRY(located_gh());
  // Kept as a result instead of being unwrapped with `VM_TRY`, which would return on failure
  // before the evidence is recorded.
  auto tags = list_repository_references(gh, repository, "tags");
  record_gh_result(gh, kTagsEvidence, tags);
  return tags;
}

GhResult<WorkflowEnvironments> query_workflow_environments_work(const std::string& repository) {
  std::string gh = VM_TRY(located_gh());
  auto environments = list_environments(gh, repository);
  record_gh_result(gh, kEnvironmentsEvidence, environments);
  return environments;
}

GhResult<std::string> query_workflow_manual_dispatch_work(const std::string& repository,
                                                          std::uint64_t workflow_id) {
  std::string gh = VM_TRY(located_gh());
  // Passing no reference leaves "--ref" out of the command, and gh then picks the branch.
  auto definition = workflow_definition(gh, repository, workflow_id, std::nullopt);
  record_gh_result(gh, kManualDispatchEvidence, definition);
  return definition;
}

GhResult<WorkflowDispatchDefinition> query_workflow_dispatch_definition_work(
    const std::string& repository, std::uint64_t workflow_id,
    const std::optional<std::string>& reference) {
  std::string gh = VM_TRY(located_gh());
  auto definition = dispatch_definition(gh, repository, workflow_id, reference);
  record_gh_result(gh, kDefinitionEvidence, definition);
  return definition;
}

GhResult<std::optional<std::string>> dispatch_hosting_workflow_work(const std::string& repository,
                                                                    std::uint64_t workflow_id,
                                                                    const std::string& body) {
  std::string gh = VM_TRY(located_gh());
  // "--input -" makes `gh api` read the request body from standard input, which is where `body`
  // goes. The inputs therefore never appear on the command line.
  const std::vector<std::string> arguments{
      "api",     "-X",
      "POST",    fmt::format("repos/{}/actions/workflows/{}/dispatches", repository, workflow_id),
      "--input", "-"};
  // Unlike the reads above, this request changes something on GitHub, and the request kind says
  // so: a failure after sending doesn't prove that no run started.
  auto output = run_gh_command(gh, arguments, body, GhRequestKind::MayHaveActed);
  if (!output) {
    // Recorded before the next line moves the error text out of `output`.
    record_gh_result(gh, kDispatchEvidence, output);
    return std::unexpected(std::move(output.error()));
  }
  // The prefix ties the address to this repository: for "octo/app" it ends in
  // "/octo/app/actions/runs/", so a run of another repository is not passed on.
  DispatchAnswer answer = read_dispatch_answer(
      *output, fmt::format("https://{}/{}/actions/runs/", kGithubHost, repository));
  // A blank answer also counts as familiar, so it is recorded as supported even though there is no
  // address to return.
  if (answer.familiar) {
    record_gh_outcome(gh, kDispatchEvidence, nullptr);
  } else {
    // Still a success for the caller, with no address: gh reported no failure, so an error here
    // would suggest that nothing was started and invite a second dispatch. Only the evidence is
    // lowered to unverified.
    record_tool_capability(
        "gh", gh, kDispatchEvidence.capability, "unverified",
        "GitHub accepted the request, but returned an unfamiliar response; the run URL is "
        "unavailable.");
  }
  return answer.run_url;
}

}  // namespace vellumark::hosting
