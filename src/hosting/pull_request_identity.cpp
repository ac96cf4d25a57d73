/*
 * Confirms that a GitHub pull request record matches the requested repository and branches before
 * it becomes a CreatedPullRequest, and cuts a raw answer into head and body. A mismatch, a missing
 * member and a wrong type all give the same empty result, so callers cannot tell them apart.
 */
#include "hosting/pull_request_identity.h"

#include "hosting/pull_request_address.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

const std::string* string_at(const nlohmann::json& record, const char* pointer) {
  const nlohmann::json::json_pointer at(pointer);
  // The test comes first because at() throws on a path that does not resolve, such as
  // /head/repo/full_name when repo is null. The returned pointer reaches into `record` and is
  // valid no longer than it.
  if (!record.contains(at)) return nullptr;
  const nlohmann::json& value = record.at(at);
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::optional<CreatedPullRequest> verify_pull_request_identity(
    const nlohmann::json& record, std::string_view repository,
    const contract::PullRequestCreationInput& input, bool created) {
  if (!record.is_object()) return std::nullopt;
  auto number = record.find("number");
  if (number == record.end() || !number->is_number_integer()) return std::nullopt;
  // A negative number is caught before the unsigned conversion, which would turn -1 into
  // 18446744073709551615.
  if (!number->is_number_unsigned() && number->get<std::int64_t>() < 0) return std::nullopt;
  const auto value = number->get<std::uint64_t>();
  if (value == 0) return std::nullopt;
  const std::string* url = string_at(record, "/html_url");
  const std::string* state = string_at(record, "/state");
  const std::string* head_repository = string_at(record, "/head/repo/full_name");
  const std::string* head_ref = string_at(record, "/head/ref");
  const std::string* base_ref = string_at(record, "/base/ref");
  const std::string* base_repository = string_at(record, "/base/repo/full_name");
  // Each null test stands before the dereference it guards. The address and repository names match
  // whatever their ASCII case, branch names only exactly, so "Main" does not pass for "main".
  if (url == nullptr || state == nullptr || *state != "open" ||
      !text::equals_ignoring_ascii_case(*url, pull_request_web_address(repository, value)) ||
      head_repository == nullptr ||
      !text::equals_ignoring_ascii_case(*head_repository, repository) || head_ref == nullptr ||
      *head_ref != input.head || base_ref == nullptr || *base_ref != input.base ||
      base_repository == nullptr ||
      !text::equals_ignoring_ascii_case(*base_repository, repository)) {
    return std::nullopt;
  }
  return CreatedPullRequest{.number = value, .url = *url, .created = created, .verified = true};
}

std::optional<std::pair<std::string_view, std::string_view>> split_response_head_and_body(
    std::string_view text) {
  for (std::string_view separator : {std::string_view("\r\n\r\n"), std::string_view("\n\n")}) {
    const std::size_t at = text.find(separator);
    if (at != std::string_view::npos) {
      // Both parts are views into `text`, so the caller must keep it alive; the separator itself
      // belongs to neither.
      return std::pair{text.substr(0, at), text.substr(at + separator.size())};
    }
  }
  return std::nullopt;
}

}  // namespace vellumark::hosting
