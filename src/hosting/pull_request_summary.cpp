#include "hosting/pull_request_summary.h"

#include "errors/try.h"
#include "hosting/gh_json_fields.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

}  // namespace

std::expected<HostingPullRequestSummary, std::string> read_pull_request_summary(
    const nlohmann::json& element) {
  const nlohmann::json* user = find_member(element, "user");
  auto author = user != nullptr ? optional_string_field(*user, "login") : std::nullopt;
  if (!author) return Failure("GitHub pull request was missing its author.");
  const nlohmann::json* head = find_member(element, "head");
  if (head == nullptr) return Failure("GitHub pull request was missing head data.");
  const nlohmann::json* base = find_member(element, "base");
  if (base == nullptr) return Failure("GitHub pull request was missing base data.");

  HostingPullRequestSummary summary;
  summary.author = std::move(*author);
  summary.targetBranchName = VM_TRY(require_string_field(*base, "ref", "pull request base"));
  if (summary.targetBranchName.empty()) {
    return Failure("GitHub pull request base branch was missing or empty.");
  }
  summary.number = VM_TRY(require_u64_field(element, "number", "pull request"));
  summary.title = VM_TRY(require_string_field(element, "title", "pull request"));
  summary.state = VM_TRY(require_string_field(element, "state", "pull request"));
  const nlohmann::json* draft = find_member(element, "draft");
  if (draft == nullptr || !draft->is_boolean()) {
    return Failure("GitHub pull request was missing draft state.");
  }
  summary.draft = draft->get<bool>();
  summary.branch = VM_TRY(require_string_field(*head, "ref", "pull request head"));
  summary.headSha = VM_TRY(require_string_field(*head, "sha", "pull request head"));
  summary.createdAt = VM_TRY(require_string_field(element, "created_at", "pull request"));
  summary.url = VM_TRY(require_string_field(element, "html_url", "pull request"));
  return summary;
}

}  // namespace vellumark::hosting
