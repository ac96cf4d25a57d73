#pragma once

// Whole-history reads that hand git's output on as it arrives, so that a walk over every
// commit holds one chunk and what the caller keeps, never the whole output.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "history/history_commit.h"
#include "history/history_record_read.h"

namespace vellumark {

struct RangeReadShape;

// Takes the next bytes of standard output; an error stops the run (git's tree is ended).
using GitStreamConsumer = std::function<Result<void>(std::string_view bytes)>;

// The run with its standard output handed to `consume` as it arrives. The answer has the exit
// code and standard error (kept up to 64 KiB).
Result<GitOutput> stream_git_stdout(GitRun run, const GitStreamConsumer& consume);

// Takes each history commit record of the walk in order; an error stops the walk.
using HistoryRecordConsumer = std::function<Result<void>(HistoryCommit&& record)>;

// Every commit of the date-order walk of the roots (none without roots), or its first
// `max_count`, as the page reads build them, one record at a time; memory stays flat however
// long the walk.
Result<void> stream_history_records(const std::filesystem::path& repository,
                                    std::span<const HistoryRoot> roots,
                                    const CommitDecorations& decorations,
                                    const HistoryRecordConsumer& consume,
                                    std::optional<std::uint64_t> max_count = std::nullopt);

// Which records a search of the whole walk keeps. It is asked on several threads at once.
using HistoryRecordTest = std::function<bool(const HistoryCommit& record)>;

// The ids of the walk's commits whose records pass `keep`, in walk order: the records are read
// and tested side by side, a batch a thread.
Result<std::vector<std::string>> find_history_records(const std::filesystem::path& repository,
                                                      std::span<const HistoryRoot> roots,
                                                      const CommitDecorations& decorations,
                                                      const HistoryRecordTest& keep);

// How many records a walk may have that git log prints itself, and how many a read by id
// takes. Tests shorten both.
void set_history_stream_batches(std::uint64_t longest_log_walk, std::size_t record_batch);

// How reads of many commits' records by id are spread over readers side by side (see
// range_reads.h), as the long walks above read theirs.
RangeReadShape history_record_reads();

// One commit of the walk with only what lanes need: id and parents.
struct HistoryWalkEntry {
  std::string id;
  std::vector<std::string> parents;
};
using HistoryWalkConsumer = std::function<Result<void>(HistoryWalkEntry&& entry)>;

// The date-order walk of the roots as ids and parents (`git rev-list --parents`), or its first
// `max_count`.
Result<void> stream_history_walk(const std::filesystem::path& repository,
                                 std::span<const HistoryRoot> roots,
                                 const HistoryWalkConsumer& consume,
                                 std::optional<std::uint64_t> max_count = std::nullopt);

}  // namespace vellumark
