/*
 * Tests the parts of an inbox search request one after another and returns the message of the
 * first that fails. Lengths are counted in bytes. An absent organization, search or repository
 * passes, while an empty one is refused.
 */
#include "hosting/pull_requests/inbox_request_checks.h"

#include <string_view>

#include "hosting/inbox_cursor.h"
#include "text/ascii_case.h"
#include "text/unicode_properties.h"
#include "text/utf8.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

constexpr std::size_t kMaxInboxCursorBytes = 2048;
// Bounds both organization and repository names; logins in author filters have a tighter limit of
// their own.
constexpr std::size_t kMaxNameBytes = 100;
constexpr std::size_t kMaxSearchBytes = 128;
constexpr std::size_t kMaxAuthorFilters = 10;
constexpr std::size_t kMaxLoginBytes = 39;

// Letters, digits and hyphens, at most `longest` bytes: how GitHub spells a user or an
// organization.
bool is_login_text(std::string_view text, std::size_t longest) {
  if (text.empty() || text.size() > longest) return false;
  for (char c : text) {
    if (!text::is_ascii_alphanumeric(c) && c != '-') return false;
  }
  return true;
}

bool is_author_filter(std::string_view filter) {
  for (std::string_view prefix : {std::string_view("author:"), std::string_view("-author:")}) {
    // No filter can start with both prefixes, so the first match decides. "-author:octo-cat"
    // leaves "octo-cat" and passes; "author:" leaves nothing and "author:@me" leaves an "@", so
    // both fail.
    if (filter.starts_with(prefix)) {
      return is_login_text(filter.substr(prefix.size()), kMaxLoginBytes);
    }
  }
  return false;
}

bool is_search_term(std::string_view text) {
  // The limit is in bytes although the test below goes by character: 64 two-byte letters fill it.
  if (text.empty() || text.size() > kMaxSearchBytes) return false;
  return text::every_character(text, [](char32_t c) {
    return c == U'-' || c == U'.' || c == U'_' || text::is_unicode_alphanumeric(c);
  });
}

}  // namespace

GhResult<void> validate_author_filters(const std::vector<std::string>& authors) {
  if (authors.size() > kMaxAuthorFilters) return Failure("Too many GitHub author filters.");
  for (const std::string& filter : authors) {
    if (!is_author_filter(filter)) return Failure("Unsupported GitHub author filter.");
  }
  return {};
}

bool validate_inbox_repository_name(const std::optional<std::string>& name) {
  if (!name) return true;
  if (name->empty() || name->size() > kMaxNameBytes) return false;
  for (char c : *name) {
    if (!text::is_ascii_alphanumeric(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

GhResult<void> check_pull_request_search_request(const PullRequestSearchRequest& request) {
  // The cursor is not parsed here; this only bounds its size and keeps control characters out.
  if (request.after && (request.after->size() > kMaxInboxCursorBytes ||
                        text::has_control_character(*request.after))) {
    return Failure(std::string(kUnsupportedCursor));
  }
  if (request.organization && !is_login_text(*request.organization, kMaxNameBytes)) {
    return Failure("Unsupported GitHub organization.");
  }
  if (request.search && !is_search_term(*request.search)) {
    return Failure("Unsupported GitHub pull request search term.");
  }
  // The failed result already has this function's return type, so its message is handed on as it
  // is.
  if (auto authors = validate_author_filters(request.authors); !authors) return authors;
  if (!validate_inbox_repository_name(request.repository)) {
    return Failure("Unsupported GitHub repository name.");
  }
  // The repository name carries no owner, so without an organization it would not say whose
  // repository is meant.
  if (request.repository && !request.organization) {
    return Failure("Repository pull requests need an organization.");
  }
  return {};
}

}  // namespace vellumark::hosting
