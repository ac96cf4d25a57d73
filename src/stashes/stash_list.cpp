/*
 * Reads git's stash list into entries and works out where each base commit went when the
 * checked-out branch was rebased. read_stash_list inspects the repository, parses git's records
 * one at a time and then has resolve_stash_graph_bases fill the remaining field from the branch's
 * reflog. One malformed record fails the whole read, whereas an unreadable reflog only leaves the
 * graph bases empty. open_for_stash_change is the stricter entry check for commands that change
 * something.
 */
#include "stashes/stash_list.h"

#include <limits>
#include <string>
#include <unordered_map>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_reflog.h"
#include "git_command/verbs/git_stash.h"
#include "repository/inspect_repository.h"
#include "stashes/stash_refusal.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

// A rewrite takes two neighbouring entries, so this many yield at most 127; a rebase whose earlier
// neighbour lies beyond the window is not seen.
constexpr int kGraphBaseReflogEntries = 128;
// The start of the subject git writes to a branch's reflog when a rebase completes.
constexpr std::string_view kRebaseFinish = "rebase (finish):";

using stashes::refused;

// The branch's value before each rebase its reflog records, to its value after; the newest
// rebase wins for a value that was rebased more than once.
std::unordered_map<std::string, std::string> rebase_rewrites(std::string_view reflog) {
  std::vector<std::pair<std::string_view, std::string_view>> entries;  // id, subject
  for (std::string_view record : log_records(reflog)) {
    std::size_t separator = record.find('\x1f');
    if (separator == std::string_view::npos) continue;
    entries.emplace_back(record.substr(0, separator), record.substr(separator + 1));
  }
  std::unordered_map<std::string, std::string> rewrites;
  // The reflog runs newest first, so the entry after a rebase holds the value before it: C "rebase
  // (finish): ..." followed by B gives B to C. The last entry has no such neighbour and is left
  // out.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    if (!entries[i].second.starts_with(kRebaseFinish)) continue;
    // emplace keeps an existing key, which is how the newest rebase wins.
    rewrites.emplace(std::string(entries[i + 1].first), std::string(entries[i].first));
  }
  return rewrites;
}

}  // namespace

Result<std::uint64_t> parse_stash_timestamp(std::string_view text) {
  // No time (a commit dated before 1970) and one past 64 bits are 0, as git shows them.
  std::optional<std::uint64_t> seconds = git_unsigned_seconds(text);
  if (!seconds)
    return std::unexpected(
        AppError::git_failed("invalid stash timestamp: invalid digit found in string"));
  return *seconds;
}

Result<StashEntry> parse_stash_list_line(std::string_view line) {
  std::vector<std::string_view> fields;
  // Stops after four separators, so what remains in line is the whole subject, even when it
  // contains the separator itself.
  while (fields.size() < 4) {
    std::size_t separator = line.find('\x1f');
    if (separator == std::string_view::npos) break;
    fields.push_back(line.substr(0, separator));
    line.remove_prefix(separator + 1);
  }
  // An empty subject is accepted, but its separator must be present: a record with only three is
  // an error.
  if (fields.size() < 4) {
    return std::unexpected(AppError::git_failed("unexpected Git stash list output"));
  }
  StashEntry entry;
  entry.reference = fields[0];
  entry.commit = fields[1];
  std::vector<std::string_view> parents = split_at_unicode_space(fields[2]);
  // A commit without parents leaves the base empty, and resolve_stash_graph_bases then skips the
  // entry.
  if (!parents.empty()) entry.base_commit = std::string(parents.front());
  entry.created_at = VM_TRY(parse_stash_timestamp(fields[3]));
  entry.message = line;
  return entry;
}

void resolve_stash_graph_bases(const std::filesystem::path& repository, const RepositoryHead& head,
                               std::vector<StashEntry>& stashes) {
  const auto* branch = std::get_if<BranchHead>(&head);
  // A detached or unborn HEAD has no branch reflog to follow.
  if (branch == nullptr) return;
  Result<GitOutput> reflog =
      run_git_checked(branch_reflog_run(repository, branch->name, kGraphBaseReflogEntries));
  if (!reflog) return;
  std::unordered_map<std::string, std::string> rewrites = rebase_rewrites(reflog->stdout_bytes);
  if (rewrites.empty()) return;
  for (StashEntry& stash : stashes) {
    if (!stash.base_commit) continue;
    // Follows successive rebases: with A to B and B to C recorded, a stash based on A ends at C
    // after two steps.
    std::string current = *stash.base_commit;
    // As many steps as there are rewrites, so a cycle ends.
    for (std::size_t step = 0; step < rewrites.size(); ++step) {
      auto next = rewrites.find(current);
      if (next == rewrites.end()) break;
      current = next->second;
    }
    // Stays empty when no rewrite applied, or when the steps led back to the start, as A to B and
    // B to A do.
    if (current != *stash.base_commit) stash.graph_base_commit = std::move(current);
  }
}

Result<std::vector<StashEntry>> read_stash_list(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare) return std::unexpected(refused("bare repositories do not have stashes"));
  // Standard output alone: a warning on standard error is no stash.
  GitOutput output = VM_TRY(run_git_checked(stash_records_run(snapshot.path)));
  std::vector<StashEntry> stashes;
  for (std::string_view record : log_records(output.stdout_bytes)) {
    stashes.push_back(VM_TRY(parse_stash_list_line(record)));
  }
  // Runs after parsing because it needs the base commits, and uses the HEAD of the inspection
  // above.
  resolve_stash_graph_bases(snapshot.path, snapshot.head, stashes);
  return stashes;
}

Result<RepositorySnapshot> open_for_stash_change(const std::filesystem::path& path) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  // Tested before the state, so a bare repository gets this message whatever state it is in.
  if (snapshot.is_bare) return std::unexpected(refused("bare repositories do not have stashes"));
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(
        refused("finish or abort the current Git operation before changing stashes"));
  }
  return snapshot;
}

}  // namespace vellumark
