/*
 * Checks that a stash reference still means the commit the caller expects, and lists the paths a
 * stash touches. verify_stash_reference tests the form and then has git resolve the reference,
 * while find_expected_stash_entry searches a freshly read list for the pair. Both report a
 * mismatch with the same stale error, since positions shift whenever a stash is added or dropped.
 */
#include "stashes/stash_guards.h"

#include <limits>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_stash.h"
#include "stashes/stash_list.h"
#include "stashes/stash_refusal.h"

namespace vellumark {
namespace {

constexpr std::string_view kOpening = "stash@{";

using stashes::refused;

}  // namespace

Result<std::uint64_t> parse_stash_index(std::string_view reference) {
  auto invalid = [] { return std::unexpected(AppError::refused("invalid stash reference")); };
  if (!reference.starts_with(kOpening) || !reference.ends_with('}')) return invalid();
  std::string_view digits = reference.substr(kOpening.size());
  // The closing brace is known to be there, as the opening alone does not end with one; "stash@{}"
  // leaves no digits.
  digits.remove_suffix(1);
  if (digits.empty()) return invalid();
  std::uint64_t index = 0;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid();
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the index cannot wrap: after 1844674407370955161 a 5 still
    // fits and gives the 64-bit maximum, while a 6 is refused.
    if (index > (kMost - digit) / 10) return invalid();
    index = index * 10 + digit;
  }
  return index;
}

Result<void> verify_stash_reference(const std::filesystem::path& repository,
                                    const std::string& reference,
                                    const std::string& expected_commit) {
  // Only the form matters here, so the parsed index is dropped; a malformed reference stops before
  // git runs.
  VM_TRY(parse_stash_index(reference));
  GitOutput resolved = VM_TRY(run_git_checked(verify_revision_run(repository, reference, false)));
  // The id as git printed it, without its line end; no other trimming or case folding.
  std::string_view id = resolved.stdout_bytes;
  if (id.ends_with('\n')) id.remove_suffix(1);
  if (id != expected_commit)
    return std::unexpected(AppError::stale(std::string(kStashListChanged)));
  return {};
}

Result<StashEntry> find_expected_stash_entry(const std::filesystem::path& repository,
                                             const std::string& reference,
                                             const std::string& expected_commit) {
  for (StashEntry& entry : VM_TRY(read_stash_list(repository))) {
    // Both must match: the expected commit now at "stash@{1}" is no answer to a request for
    // "stash@{0}". The entry can be moved out because the list is discarded.
    if (entry.reference == reference && entry.commit == expected_commit) return std::move(entry);
  }
  return std::unexpected(AppError::stale(std::string(kStashListChanged)));
}

Result<std::vector<std::string>> list_stash_paths(const std::filesystem::path& repository,
                                                  const std::string& reference) {
  GitOutput output = VM_TRY(run_git_checked(stash_paths_run(repository, reference)));
  std::vector<std::string> paths;
  for (std::string_view path : nul_records(output.stdout_bytes)) paths.emplace_back(path);
  return paths;
}

}  // namespace vellumark
