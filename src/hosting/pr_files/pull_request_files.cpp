/*
 * Lists a pull request's changed files through gh and refuses a result that mixes two states of
 * it. load_files reads the pull request record, collects file pages into one FileListing, then
 * reads the record again and compares the two summaries. Paging may stop early at the page limit
 * or the deadline, which gives a partial list marked incomplete, while an unexpected answer fails
 * the whole load. query_hosting_pr_files_work finds gh, supplies the clock and records the outcome
 * as evidence.
 */
#include "hosting/pr_files/pull_request_files.h"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/gh_json_fields.h"
#include "hosting/github_host.h"
#include "hosting/graphql_fields.h"
#include "hosting/pull_request_address.h"
#include "text/ascii_case.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

constexpr std::uint64_t kFilesPerPage = 100;
constexpr std::string_view kUnverifiedFiles =
    "Pull request files could not be verified; check access, network, comparison changes, or "
    "response compatibility.";
constexpr GhEvidenceRule kFilesEvidence{
    .capability = "gh_pr_files",
    .supported =
        "Pull request identity, file pagination, statuses, patches, and revision "
        "consistency passed validation.",
    .unsupported = kUnverifiedFiles,
    .unverified = kUnverifiedFiles,
    .unsupported_words = kPullRequestReaderUnsupportedWords,
};

// The files of the pages read so far, with what every later page still needs.
struct FileListing {
  std::vector<PullRequestFile> files;
  // Paths from every page so far, so a file repeated on a later page is caught too.
  std::set<std::string, std::less<>> seen;
  // Carried across pages: a patch shown on page one leaves less for page two.
  std::size_t budget = kPatchPreviewBudget;
};

// One page: the page's entry count, or the first failure.
GhResult<std::size_t> read_file_page(const nlohmann::json& page, FileListing& listing) {
  if (!page.is_array()) return Failure("GitHub returned an unexpected changed-file list.");
  for (const nlohmann::json& entry : page) {
    PullRequestFile file = VM_TRY(parse_pull_request_file(entry, listing.budget));
    if (!listing.seen.insert(file.path).second) {
      return Failure("GitHub returned an unexpected duplicate file.");
    }
    listing.files.push_back(std::move(file));
  }
  return page.size();
}

GhResult<PullRequestFilesPage> load_files(const std::string& gh, const std::string& repository,
                                          std::uint64_t number, const std::string& head_sha,
                                          const PagingClock& clock) {
  const std::string record_path = fmt::format("repos/{}/pulls/{}", repository, number);
  Json record = VM_TRY(run_gh_api_get(gh, record_path));
  PullRequestFileSummary before =
      VM_TRY(read_pull_request_file_summary(record, repository, number, head_sha));

  // Starts after the first record read and is tested only before each page, so a request already
  // under way is not cut short by it.
  const auto stop_at = clock() + kFilePagingDeadline;
  FileListing listing;
  // Capped at 30 * 100 = 3,000 entries, so a huge count in the answer cannot force a huge
  // allocation.
  listing.files.reserve(std::min(before.changedFiles, kFilePageLimit * kFilesPerPage));
  for (std::uint64_t page = 1; page <= kFilePageLimit; ++page) {
    // With no changed files, no page is requested. For 200 files the count ends the loop before
    // page three.
    if (listing.files.size() >= before.changedFiles || clock() >= stop_at) break;
    Json answer = VM_TRY(run_gh_api_get(
        gh, fmt::format("{}/files?per_page={}&page={}", record_path, kFilesPerPage, page)));
    // A page with fewer than 100 entries is taken as the last one, even if the record promised
    // more files.
    if (VM_TRY(read_file_page(answer, listing)) < kFilesPerPage) break;
  }

  // Read again: files of two versions of the pull request must not be shown as one.
  record = VM_TRY(run_gh_api_get(gh, record_path));
  PullRequestFileSummary after =
      VM_TRY(read_pull_request_file_summary(record, repository, number, head_sha));
  // A moved head already failed inside the summary read, so only the base and the file count are
  // left to compare.
  if (after.baseSha != before.baseSha || after.changedFiles != before.changedFiles) {
    return Failure(
        "The pull request comparison changed while loading. Refresh its details and try again.");
  }
  // More files than the record counts is a contradiction and fails; fewer is a partial list. With
  // 3,500 changed files the page limit stops at 3,000 and complete is false.
  if (listing.files.size() > before.changedFiles) {
    return Failure("GitHub returned an unexpected file count.");
  }
  bool complete = listing.files.size() == before.changedFiles;
  return PullRequestFilesPage{.headSha = head_sha,
                              .baseSha = std::move(before.baseSha),
                              .files = std::move(listing.files),
                              .totalCount = before.changedFiles,
                              .complete = complete};
}

}  // namespace

GhResult<void> check_pull_request_commit(std::string_view commit) {
  if (!text::is_hex_commit_id(commit)) {
    return Failure("GitHub returned an unexpected pull request commit.");
  }
  return {};
}

GhResult<std::string> require_pull_request_commit(const nlohmann::json& value,
                                                  std::string_view pointer) {
  const nlohmann::json::json_pointer at{std::string(pointer)};
  // contains is asked first because at throws when the pointer leads nowhere. The pointer text
  // itself must be empty or begin with a slash, or building it throws.
  if (!value.contains(at) || !value.at(at).is_string()) {
    return Failure("GitHub response was missing a pull request commit.");
  }
  std::string commit = value.at(at).get<std::string>();
  VM_TRY(check_pull_request_commit(commit));
  return commit;
}

GhResult<PullRequestFileSummary> read_pull_request_file_summary(const nlohmann::json& record,
                                                                std::string_view repository,
                                                                std::uint64_t number,
                                                                std::string_view head_sha) {
  constexpr std::string_view kIdentity = "GitHub returned an unexpected pull request identity.";
  if (VM_TRY(require_u64_field(record, "number", "pull request")) != number) {
    return Failure(std::string(kIdentity));
  }
  std::string url = VM_TRY(require_string_field(record, "html_url", "pull request"));
  // Case is ignored because GitHub treats owner and repository names that way, so a differently
  // typed name still matches.
  if (!text::equals_ignoring_ascii_case(url, pull_request_web_address(repository, number))) {
    return Failure(std::string(kIdentity));
  }
  std::string head = VM_TRY(require_pull_request_commit(record, "/head/sha"));
  // Runs on both reads of the record, so a push before or during paging ends here.
  if (!text::equals_ignoring_ascii_case(head, head_sha)) {
    return Failure(
        "The pull request changed while loading its files. Refresh its details and try again.");
  }
  PullRequestFileSummary summary;
  summary.baseSha = VM_TRY(require_pull_request_commit(record, "/base/sha"));
  summary.changedFiles = VM_TRY(require_u64_field(record, "changed_files", "pull request"));
  return summary;
}

GhResult<PullRequestFilesPage> query_hosting_pr_files_work(const std::string& repository,
                                                           std::uint64_t number,
                                                           const std::string& head_sha,
                                                           const PagingClock& clock) {
  auto gh = locate_gh_executable();
  if (!gh) return Failure(gh_not_found_message());
  // An empty std::function tests false, so the default argument selects the steady clock.
  PagingClock now = clock ? clock : PagingClock([] { return std::chrono::steady_clock::now(); });
  auto page = load_files(*gh, repository, number, head_sha, now);
  // Runs for success and failure alike. Without gh the function has already returned, and nothing
  // is recorded.
  record_gh_result(*gh, kFilesEvidence, page);
  return page;
}

}  // namespace vellumark::hosting
