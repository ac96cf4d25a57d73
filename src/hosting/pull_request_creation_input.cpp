/*
 * Checks a new pull request's branches, title and body against fixed limits and turns the first
 * breach into a sentence for the user. Nothing is altered: the title is trimmed here only to see
 * whether any of it is left.
 */
#include "hosting/pull_request_creation_input.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::hosting {
namespace {

constexpr std::size_t kMostBranchBytes = 255;
constexpr std::size_t kMostTitleCharacters = 256;
constexpr std::size_t kMostBodyBytes = 65'535;

GhResult<void> refused(std::string_view message) { return std::unexpected(std::string(message)); }

// A branch of this repository: no owner prefix, nothing git could read as an option.
bool usable_branch(std::string_view branch) {
  return !branch.empty() && branch.size() <= kMostBranchBytes && branch.front() != '-' &&
         branch.find(':') == std::string_view::npos && !text::has_control_character(branch);
}

// Continuation bytes carry no character of their own.
std::size_t character_count(std::string_view text) {
  // The top two bits tell the byte kinds apart: "é" is C3 A9, where C3 & C0 gives C0 and counts,
  // while A9 & C0 gives 80 and does not, so the result is 1.
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

}  // namespace

std::string_view trimmed_pull_request_title(std::string_view title) {
  return trim_unicode_space(title);
}

GhResult<void> check_pull_request_creation_input(const contract::PullRequestCreationInput& input) {
  if (!usable_branch(input.head) || !usable_branch(input.base)) {
    return refused("Choose valid source and target branches in this repository.");
  }
  if (input.head == input.base) return refused("Source and target branches must differ.");
  // A title of blanks alone is refused, yet the length is taken untrimmed, so blanks around the
  // title use up some of the 256 characters.
  if (trimmed_pull_request_title(input.title).empty() ||
      character_count(input.title) > kMostTitleCharacters ||
      text::has_control_character(input.title)) {
    return refused("Enter a pull request title of up to 256 characters.");
  }
  if (input.body.size() > kMostBodyBytes) {
    return refused("The pull request description is too large.");
  }
  return {};
}

}  // namespace vellumark::hosting
