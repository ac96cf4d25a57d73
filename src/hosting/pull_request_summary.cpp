/*
 * Turns one listing element into a HostingPullRequestSummary, or into the text of its first
 * defect. The nested user, head and base are looked up before the plain members, so a missing
 * author is reported ahead of a missing number. `provider` is not read from the element and keeps
 * its default, github.
 */
#include "hosting/pull_request_summary.h"

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

}  // namespace

std::expected<HostingPullRequestSummary, std::string> read_pull_request_summary(
    const nlohmann::json& element) {
  using S = HostingPullRequestSummary;
  // The plain members, in three runs between the checks by hand: read in this order, the first
  // defect of an element is the one reported.
  static constexpr auto kIdentity =
      records::describe<S>("pull request", gh_required("number", &S::number),
                           gh_required("title", &S::title), gh_required("state", &S::state));
  static constexpr auto kHead = records::describe<S>(
      "pull request head", gh_required("ref", &S::branch), gh_required("sha", &S::headSha));
  static constexpr auto kCreation = records::describe<S>(
      "pull request", gh_required("created_at", &S::createdAt), gh_required("html_url", &S::url));

  const nlohmann::json* user = find_member(element, "user");
  // An absent user and a user without a login both end up as an empty `author`, and so share one
  // message.
  auto author = user != nullptr ? optional_string_field(*user, "login") : std::nullopt;
  if (!author) return Failure("GitHub pull request was missing its author.");
  const nlohmann::json* head = find_member(element, "head");
  if (head == nullptr) return Failure("GitHub pull request was missing head data.");
  const nlohmann::json* base = find_member(element, "base");
  if (base == nullptr) return Failure("GitHub pull request was missing base data.");

  HostingPullRequestSummary summary;
  summary.author = std::move(*author);
  summary.targetBranchName = VM_TRY(require_string_field(*base, "ref", "pull request base"));
  // An empty ref is still a string, so it needs this test of its own.
  if (summary.targetBranchName.empty()) {
    return Failure("GitHub pull request base branch was missing or empty.");
  }
  VM_TRY(read_gh_members(element, summary, kIdentity));
  const nlohmann::json* draft = find_member(element, "draft");
  // A missing draft is an error and does not fall back to false, which would show a draft as
  // ready.
  if (draft == nullptr || !draft->is_boolean()) {
    return Failure("GitHub pull request was missing draft state.");
  }
  summary.draft = draft->get<bool>();
  // These members come from the nested head object, so its "ref" lands in `branch`, while the
  // "ref" of base went into `targetBranchName`.
  VM_TRY(read_gh_members(*head, summary, kHead));
  VM_TRY(read_gh_members(element, summary, kCreation));
  return summary;
}

}  // namespace vellumark::hosting
