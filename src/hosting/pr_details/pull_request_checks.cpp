/*
 * Bounds-checks pull request numbers and batches of comparison requests, giving back either an
 * empty success or a fixed refusal text. A batch is measured before it is walked, so an oversized
 * one is refused without looking at its requests.
 */
#include "hosting/pr_details/pull_request_checks.h"

#include <string>
#include <string_view>

#include "errors/try.h"
#include "hosting/repository_identity.h"
#include "text/ascii_case.h"

namespace vellumark::hosting {
namespace {

// 2^31 - 1, the top of GraphQL's signed 32-bit Int.
constexpr std::uint64_t kLargestPullRequestNumber = 2'147'483'647;
constexpr std::size_t kMostComparisons = 25;
constexpr std::size_t kLongestTargetBranch = 255;

// U+0000..U+001F, U+007F and, in UTF-8, U+0080..U+009F (0xC2 0x80..0x9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 would otherwise be negative and pass for a value
    // below 0x20.
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

GhResult<void> check_comparison_request(const HostingPrComparisonRequest& request) {
  VM_TRY(validate_github_repository(request.repository));
  const std::string& branch = request.base_ref_name;
  // The length counts bytes: 128 two-byte letters make 256 and are refused.
  if (branch.empty() || branch.size() > kLongestTargetBranch || has_control_character(branch)) {
    return std::unexpected(std::string("Unsupported pull request target branch."));
  }
  if (!text::is_hex_commit_id(request.head_sha)) {
    return std::unexpected(std::string("Unsupported pull request head commit."));
  }
  return {};
}

}  // namespace

GhResult<void> check_pull_request_number(std::uint64_t number) {
  if (number == 0 || number > kLargestPullRequestNumber) {
    return std::unexpected(std::string("Unsupported pull request number."));
  }
  return {};
}

GhResult<void> check_comparison_requests(const std::vector<HostingPrComparisonRequest>& requests) {
  if (requests.size() > kMostComparisons) {
    return std::unexpected(std::string("Too many pull request comparisons requested."));
  }
  for (const HostingPrComparisonRequest& request : requests)
    VM_TRY(check_comparison_request(request));
  return {};
}

}  // namespace vellumark::hosting
