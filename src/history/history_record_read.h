#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_output.h"
#include "history/history_commit.h"
#include "history/history_lanes.h"
#include "references/reference_entry.h"
#include "repository/call_context.h"

namespace vellumark {

// The open libgit2 view of one call (owned by the call, defined by the libgit2 reader).
struct HistoryReadCandidate;
// The compiled history terms of one call (defined by the history filter).
struct HistoryFilter;

// Commit id -> the references pointing at it, sorted by kind, then name byte by byte.
using CommitDecorations = std::unordered_map<std::string, std::vector<CommitReference>>;

// The seven fields of one commit, in the git log order: id, parents, author name, author e-mail,
// author time, subject, raw message.
inline constexpr std::size_t kHistoryRecordFieldCount = 7;
using HistoryRecordFields = std::array<std::string_view, kHistoryRecordFieldCount>;

// One group of seven raw fields as a history commit record: each field decoded lossily with its
// leading line feeds removed, subject and body without trailing line feeds, references from the
// decorations, lane fields and totals at their starting values. A bad time is
// "invalid commit timestamp".
Result<HistoryCommit> build_history_commit_record(const HistoryRecordFields& fields,
                                                  const CommitDecorations& decorations);

// The whole output of the history git log (or the same bytes made by another reader): split at
// NUL bytes, a blank last field dropped, then groups of seven. A count that is not a multiple of
// seven is "unexpected commit history output".
Result<std::vector<HistoryCommit>> parse_commit_history_records(
    std::string_view output, const CommitDecorations& decorations);

// The references of the listing grouped by the commit they point at (peeled for tags).
CommitDecorations build_commit_decorations(std::span<const ReferenceEntry> references);

// Exit 0 is success; anything else is GitFailed with the trimmed, lossily decoded standard error.
Result<void> ensure_git_success(const GitOutput& output);

// The roots' full names, in order, as the revisions of a walk.
std::vector<std::string> root_arguments(std::span<const HistoryRoot> roots);

// Lossy UTF-8 with every leading line feed removed (nothing else is trimmed).
std::string lossy_text_trim_leading_newlines(std::string_view bytes);

// refs/heads/x -> x, refs/remotes/r/x -> x; every other name unchanged.
std::string branch_name_from_reference(std::string_view full_name);

// One raw page through git log: up to `count` commits of the date-order walk of the roots after
// skipping `offset`. Never called without roots.
Result<std::vector<HistoryCommit>> read_cli_history_records(const std::filesystem::path& path,
                                                            std::span<const HistoryRoot> roots,
                                                            std::uint64_t offset,
                                                            std::uint64_t count,
                                                            const CommitDecorations& decorations);

// The records of the commits with these ids, in this order, through one git log.
Result<std::vector<HistoryCommit>> read_cli_history_records_by_id(
    const std::filesystem::path& path, std::span<const std::string> ids,
    const CommitDecorations& decorations);

// One raw page: the libgit2 candidate first when there is one (with its diagnostics record),
// else or on its refusal git log.
Result<std::vector<HistoryCommit>> read_history_records(const CallContext& call,
                                                        std::span<const HistoryRoot> roots,
                                                        std::uint64_t offset, std::uint64_t count,
                                                        const CommitDecorations& decorations,
                                                        HistoryReadCandidate* candidate);

// A page of commits that pass the filter, and the raw offset at which the next page begins.
struct FilteredHistoryPage {
  std::vector<HistoryCommit> commits;
  std::uint64_t next_offset = 0;
  // The commits the filter dropped before `next_offset`, in walk order: the lanes of the page
  // pass through them so that a lane waiting for one of them still closes.
  std::vector<HiddenHistoryCommit> hidden;
};

// Up to `wanted` (at least 1) filtered commits from raw offset `offset`.
Result<FilteredHistoryPage> read_filtered_history_page(const CallContext& call,
                                                       std::span<const HistoryRoot> roots,
                                                       std::uint64_t offset, std::uint64_t wanted,
                                                       const CommitDecorations& decorations,
                                                       const HistoryFilter& filter,
                                                       HistoryReadCandidate* candidate);

}  // namespace vellumark
