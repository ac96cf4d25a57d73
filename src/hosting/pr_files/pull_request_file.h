#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "history/inspection/diff_parser.h"
#include "hosting/gh_runners.h"

namespace vellumark::hosting {

// The preview limits of one file list.
inline constexpr std::size_t kPatchPreviewFileLimit = 524'288;
inline constexpr std::size_t kPatchPreviewBudget = 2'097'152;
inline constexpr std::size_t kPatchPreviewLineLimit = 10'000;

// One changed file of a pull request, with its patch as display lines where it is shown.
struct PullRequestFile {
  std::string path;
  std::optional<std::string> oldPath;
  std::string status;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<PatchLine> lines;
  bool patchAvailable = false;
  bool patchComplete = false;
  std::optional<std::string> unavailableReason;
};

// One entry of a file page. A patch that is shown is charged to `budget` (the bytes of patch
// text the list may still show); one over a limit is listed without lines.
GhResult<PullRequestFile> parse_pull_request_file(const nlohmann::json& entry, std::size_t& budget);

}  // namespace vellumark::hosting
