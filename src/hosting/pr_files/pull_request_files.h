#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosting/gh_runners.h"
#include "hosting/pr_files/pull_request_file.h"

namespace vellumark::hosting {

// The changed files of one pull request, pages joined in GitHub's order.
struct PullRequestFilesPage {
  std::string headSha;
  std::string baseSha;
  std::vector<PullRequestFile> files;
  std::uint64_t totalCount = 0;
  bool complete = false;
};

// 40 or 64 hexadecimal digits in either case; else "GitHub returned an unexpected pull request
// commit.".
GhResult<void> check_pull_request_commit(std::string_view commit);
// A commit id at a JSON pointer, 40 or 64 hexadecimal digits in either case, unchanged.
GhResult<std::string> require_pull_request_commit(const nlohmann::json& value,
                                                  std::string_view pointer);

// What the files view takes of the pull request record, validated against the request.
struct PullRequestFileSummary {
  std::string baseSha;
  std::uint64_t changedFiles = 0;
};
GhResult<PullRequestFileSummary> read_pull_request_file_summary(const nlohmann::json& record,
                                                                std::string_view repository,
                                                                std::uint64_t number,
                                                                std::string_view head_sha);

// The clock paging is timed by; tests move it on.
using PagingClock = std::function<std::chrono::steady_clock::time_point()>;
inline constexpr std::chrono::seconds kFilePagingDeadline{120};
inline constexpr std::uint64_t kFilePageLimit = 30;

// Reads the record, up to 30 pages of 100 files while the paging deadline lasts, and the record
// again, so a moved head or base fails rather than mixing two versions. Records the gh_pr_files
// evidence.
GhResult<PullRequestFilesPage> query_hosting_pr_files_work(const std::string& repository,
                                                           std::uint64_t number,
                                                           const std::string& head_sha,
                                                           const PagingClock& clock = {});

}  // namespace vellumark::hosting
