/*
 * Reads the choices for a pull request form from GitHub through gh, and creates a pull request
 * from the filled-in form. The options query gathers the default branch, the branches and the open
 * pull requests, and fails as a whole if one request fails. Creation first looks for an open pull
 * request with the same head and base, and posts only when that lookup succeeds and finds none.
 * The answer to the POST is then sorted into failed, verified, or accepted but not identified,
 * which must stay distinct because a needless retry could submit twice.
 */
#include "hosting/pull_request_creation.h"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/pull_request_address.h"
#include "hosting/pull_request_creation_input.h"
#include "hosting/pull_request_identity.h"
#include "hosting/repository_identity.h"
#include "hosting/workflows/workflow_answers.h"
#include "hosting/workflows/workflow_dispatch_work.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

constexpr std::size_t kPullRequestPageSize = 100;
constexpr int kMostPullRequestPages = 10;

constexpr std::string_view kOptionsEvidence =
    "Pull request branch and existing-PR options are validated when the creation form opens.";
constexpr GhEvidenceRule kOptionsRule{
    .capability = "gh_pr_creation_options",
    .supported = kOptionsEvidence,
    .unsupported = kOptionsEvidence,
    .unverified = kOptionsEvidence,
    .unsupported_words = {},
};

constexpr GhEvidenceRule kCreationRule{
    .capability = "gh_pr_create",
    .supported = "GitHub accepted creation and the PR identity passed validation.",
    .unsupported = "Pull request creation could not be verified.",
    .unverified = "Pull request creation could not be verified.",
    .unsupported_words = kNotSupported,
};

GhResult<std::string> default_branch(const std::string& gh, const std::string& repository) {
  Json answer = VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}", repository)));
  std::string branch = VM_TRY(require_string_field(answer, "default_branch", "repository"));
  if (branch.empty()) {
    return std::unexpected(std::string("GitHub returned an empty default branch."));
  }
  return branch;
}

GhResult<PullRequestCreationOptions> read_creation_options(const std::string& gh,
                                                           const std::string& repository) {
  PullRequestCreationOptions options;
  options.defaultBranch = VM_TRY(default_branch(gh, repository));
  WorkflowDispatchReferences branches =
      VM_TRY(list_repository_references(gh, repository, "branches"));
  options.branches.reserve(branches.references.size());
  for (WorkflowDispatchReference& branch : branches.references) {
    options.branches.push_back(std::move(branch.name));
  }
  options.branchesComplete = branches.referencesComplete;
  for (int page = 1; page <= kMostPullRequestPages; ++page) {
    Json answer =
        VM_TRY(run_gh_api_get(gh, fmt::format("repos/{}/pulls?state=open&per_page={}&page={}",
                                              repository, kPullRequestPageSize, page)));
    if (!answer.is_array()) {
      return std::unexpected(std::string("GitHub pull request response was not an array."));
    }
    for (const Json& element : answer) {
      options.openPullRequests.push_back(VM_TRY(read_pull_request_summary(element)));
    }
    // Only a short page proves the end. With 200 open pull requests the third page is empty and
    // sets the flag; with 1,000 the tenth page is still full, so the flag stays false because the
    // end was not seen.
    if (answer.size() < kPullRequestPageSize) {
      options.pullRequestsComplete = true;
      break;
    }
  }
  return options;
}

// The existing open pull request from this repository's head into base, when there is one.
GhResult<std::optional<CreatedPullRequest>> existing_pull_request(
    const std::string& gh, const std::string& repository,
    const contract::PullRequestCreationInput& input) {
  // The part before the slash: "octo/demo" gives "octo", and a head branch "fix/a" is then
  // searched as "octo:fix/a", the owner:branch form GitHub's head filter takes.
  const std::string owner = repository.substr(0, repository.find('/'));
  // Both values are percent-encoded because a branch name may hold characters such as & or # that
  // would otherwise split or end the query.
  Json answer = VM_TRY(
      run_gh_api_get(gh, fmt::format("repos/{}/pulls?state=open&head={}&base={}&per_page=100",
                                     repository, percent_encode_component(owner + ":" + input.head),
                                     percent_encode_component(input.base))));
  if (!answer.is_array()) {
    return std::unexpected(std::string("GitHub returned unexpected existing pull request data."));
  }
  if (answer.empty()) return std::nullopt;
  // Only the first match is examined. One that cannot be verified is an error rather than "none",
  // because "none" would let the caller go on to the POST.
  auto verified = verify_pull_request_identity(answer.front(), repository, input, false);
  if (!verified) {
    return std::unexpected(std::string(
        "GitHub returned an unfamiliar existing pull request. Check GitHub before creating "
        "another."));
  }
  return verified;
}

// Keys in ascending order, as nlohmann writes an object's members.
std::string creation_request_body(const contract::PullRequestCreationInput& input) {
  Json body{{"base", input.base},
            {"body", input.body},
            {"draft", input.draft},
            {"head", input.head},
            {"title", std::string(trimmed_pull_request_title(input.title))}};
  // dump throws on text that is not valid UTF-8, so the input strings must be valid by now.
  return body.dump();
}

GhResult<CreatedPullRequest> post_pull_request(const std::string& gh, const std::string& repository,
                                               const contract::PullRequestCreationInput& input) {
  // --include puts the status line and headers before the body, which the 201 check and the split
  // below depend on. --input - takes the JSON from standard input, so the title and body stay off
  // the command line.
  const std::vector<std::string> arguments{
      "api", "--include", "-X", "POST", fmt::format("repos/{}/pulls", repository), "--input", "-"};
  auto output =
      run_gh_command(gh, arguments, creation_request_body(input), GhRequestKind::MayHaveActed);
  if (!output) {
    // Records the runner's own error, before it is replaced by the message for the user.
    record_gh_result(gh, kCreationRule, output);
    // The timeout is recognised by words in the runner's error text, so rewording them there would
    // select the general message instead.
    if (output.error().find("timed out") != std::string::npos) {
      return std::unexpected(std::string(
          "Pull request creation timed out and may have been accepted. Check GitHub before "
          "retrying."));
    }
    return std::unexpected(std::string(
        "GitHub could not create the pull request. Check sign-in, repository access, that the "
        "source branch is pushed, and that it has changes against the target. Check GitHub for "
        "an existing PR before retrying."));
  }
  const std::string text = text::to_utf8_lossy(*output);
  // A successful run is not enough: a 200, for example, is refused too.
  if (!has_http_status(text, "201")) {
    return std::unexpected(std::string(
        "GitHub returned an unexpected creation status. Check GitHub before retrying."));
  }
  std::optional<CreatedPullRequest> created;
  if (auto parts = split_response_head_and_body(text)) {
    // With exceptions turned off, malformed JSON gives a discarded value, which leaves created
    // empty instead of throwing.
    Json record = Json::parse(parts->second, nullptr, false);
    if (!record.is_discarded()) {
      created = verify_pull_request_identity(record, repository, input, true);
    }
  }
  if (created) {
    record_gh_outcome(gh, kCreationRule, nullptr);
    return *created;
  }
  // GitHub has already answered 201, so this is returned as a success without a number; an error
  // here would invite a second submission.
  record_tool_capability(
      "gh", gh, "gh_pr_create", "unverified",
      "GitHub accepted creation with an unfamiliar body. Check GitHub before another submission.");
  return CreatedPullRequest{.number = std::nullopt,
                            .url = pull_request_list_address(repository),
                            .created = true,
                            .verified = false};
}

}  // namespace

GhResult<PullRequestCreationOptions> query_pull_request_creation_options_work(
    const std::string& repository) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  auto options = read_creation_options(*gh, repository);
  record_gh_result(*gh, kOptionsRule, options);
  return options;
}

GhResult<CreatedPullRequest> create_hosting_pull_request_work(
    const std::string& repository, const contract::PullRequestCreationInput& input) {
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  // A failed lookup returns here, so the POST runs only after GitHub has answered that there is no
  // match.
  if (auto existing = VM_TRY(existing_pull_request(*gh, repository, input))) return *existing;
  return post_pull_request(*gh, repository, input);
}

}  // namespace vellumark::hosting
