/*
 * Loads merged pull requests through the gh executable in one of two modes. With both window ends,
 * read_updates fetches a single page and hands its cursor back to the caller; otherwise
 * read_markers follows the cursors itself for a limited number of pages. Either result, success or
 * failure, is then recorded as evidence of what this gh can do. load_merged_pull_requests does not
 * check its arguments, so validate_merged_update_window has to run first: a lone window end would
 * otherwise select markers mode, which ignores the cursor.
 */
#include "hosting/pull_requests/merged_pull_requests.h"

#include <algorithm>
#include <chrono>

#include "errors/try.h"
#include "hosting/github_host.h"
#include "hosting/pull_requests/merged_pull_request_pages.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

// Passed anew to each query, not shared between the pages of markers mode.
constexpr auto kMergedDeadline = std::chrono::seconds(20);
// At 100 nodes a page, markers mode reads at most 300 pull requests.
constexpr int kMaxMarkerPages = 3;
constexpr std::size_t kMaxMergedCursorBytes = 4096;

constexpr std::string_view kInvalidWindow = "Invalid merged-PR update window or cursor.";
constexpr std::string_view kSupported =
    "Merged pull request identities, source revisions, merge commits, and pagination passed "
    "validation.";

// Two digits at `at` that read as a number from `low` to `high`.
bool two_digits_within(std::string_view text, std::size_t at, int low, int high) {
  // The caller must ensure that `at + 1` is inside the text. With limits 1 and 12, `09` gives 0 *
  // 10 + 9 = 9 and passes, while `00` and `13` are refused.
  const char tens = text[at];
  const char ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  const int value = (tens - '0') * 10 + (ones - '0');
  return value >= low && value <= high;
}

// "YYYY-MM-DDTHH:MM:SSZ"; the day is not compared with the month.
bool is_utc_time(std::string_view text) {
  // The size check comes first because the fixed positions below are read without bounds checks.
  if (text.size() != 20) return false;
  if (!std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  return text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' &&
         text[16] == ':' && text[19] == 'Z' && two_digits_within(text, 5, 1, 12) &&
         two_digits_within(text, 8, 1, 31) && two_digits_within(text, 11, 0, 23) &&
         two_digits_within(text, 14, 0, 59) && two_digits_within(text, 17, 0, 59);
}

GhResult<MergedPullRequestsPage> read_markers(const std::string& gh,
                                              const std::string& repository) {
  const std::size_t slash = repository.find('/');
  if (slash == std::string::npos) return Failure("Invalid GitHub repository.");
  const std::string_view owner = std::string_view(repository).substr(0, slash);
  const std::string_view name = std::string_view(repository).substr(slash + 1);
  MergedPullRequestsPage result;
  // Starts true because each page can only lower it: one dropped node on any page makes the whole
  // result incomplete.
  result.recordsComplete = true;
  std::optional<std::string> cursor;
  for (int page_number = 0; page_number < kMaxMarkerPages; ++page_number) {
    Json answer = VM_TRY(
        run_gh_graphql_query(gh, build_merged_markers_query(owner, name, cursor), kMergedDeadline));
    MergedPullRequestPage page = VM_TRY(parse_merged_pull_requests_page(answer, repository));
    std::move(page.records.begin(), page.records.end(), std::back_inserter(result.pullRequests));
    result.recordsComplete = result.recordsComplete && page.records_complete;
    if (!page.next_cursor) {
      // Reaching the last page is not enough for `complete`; no node may have been dropped on the
      // way either.
      result.complete = result.recordsComplete;
      return result;
    }
    // On the first page `cursor` is unset, so this can match only from the second page on. A
    // repeat would fetch the same page and duplicate its records.
    if (page.next_cursor == cursor)
      return Failure("GitHub returned an unexpected repeated cursor.");
    cursor = std::move(page.next_cursor);
  }
  // More pages remain after the limit. nextCursor stays unset, as markers mode cannot be resumed,
  // and recordsComplete may still be true for the pages read.
  result.complete = false;
  return result;
}

GhResult<MergedPullRequestsPage> read_updates(const std::string& gh, const std::string& repository,
                                              const std::string& since, const std::string& until,
                                              const std::optional<std::string>& cursor) {
  Json answer = VM_TRY(run_gh_graphql_query(
      gh, build_merged_update_query(repository, since, until, cursor), kMergedDeadline));
  MergedPullRequestPage page = VM_TRY(parse_merged_update_page(answer, repository));
  // The caller does the paging here, so handing back the cursor it sent would keep it on the same
  // page.
  if (cursor && page.next_cursor == cursor) {
    return Failure("GitHub returned an unexpected repeated update cursor.");
  }
  MergedPullRequestsPage result;
  result.pullRequests = std::move(page.records);
  result.complete = !page.next_cursor && page.records_complete;
  result.nextCursor = std::move(page.next_cursor);
  result.recordsComplete = page.records_complete;
  return result;
}

void record_merged_evidence(const std::string& gh, std::string_view capability,
                            const GhResult<MergedPullRequestsPage>& result) {
  if (result) {
    record_tool_capability("gh", gh, capability, "supported", std::string(kSupported));
    return;
  }
  const std::string& failure = result.error();
  // The verdict hangs on the wording: a text with `missing` or `unexpected` counts as an answer of
  // the wrong shape, any other as inconclusive. `Invalid GitHub repository.` therefore gives
  // `unverified`. Rewording a failure in the page parsers can change what is recorded.
  const bool unusable = failure.find("missing") != std::string::npos ||
                        failure.find("unexpected") != std::string::npos;
  record_tool_capability("gh", gh, capability, unusable ? "unsupported" : "unverified", failure);
}

}  // namespace

GhResult<void> validate_merged_update_window(const std::optional<std::string>& since,
                                             const std::optional<std::string>& until,
                                             const std::optional<std::string>& cursor) {
  if (!since && !until && !cursor) return {};
  // Comparing the strings orders the times, because is_utc_time has fixed the width and layout of
  // both. Equal ends are allowed, and a cursor without a window fails here too.
  const bool window =
      since && until && is_utc_time(*since) && is_utc_time(*until) && *since <= *until;
  const bool cursor_fits = !cursor || (!cursor->empty() && cursor->size() <= kMaxMergedCursorBytes);
  if (!window || !cursor_fits) return Failure(std::string(kInvalidWindow));
  return {};
}

GhResult<MergedPullRequestsPage> load_merged_pull_requests(
    const std::string& repository, const std::optional<std::string>& since,
    const std::optional<std::string>& until, const std::optional<std::string>& cursor) {
  std::optional<std::string> gh = locate_gh_executable();
  // Returns before any evidence is recorded, as there is no executable to record it for.
  if (!gh) return std::unexpected(gh_not_found_message());
  const bool markers = !since || !until;
  auto result = markers ? read_markers(*gh, repository)
                        : read_updates(*gh, repository, *since, *until, cursor);
  record_merged_evidence(
      *gh, markers ? "gh_merged_pr_markers_graphql" : "gh_merged_pr_updates_graphql", result);
  return result;
}

}  // namespace vellumark::hosting
