#pragma once

// The line totals of the pages below the one shown, counted in the background ahead of the
// scroll, so that a page scrolled to finds its totals counted (the page still goes out with its
// totals, as always; it only finds them kept). One worker for the process: a page shown later
// replaces what an earlier one asked, and a page whose totals the worker is counting waits for
// that count rather than making it twice.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "history/history_commit.h"
#include "repository/call_context.h"

namespace vellumark {

// Whether pages are counted ahead: the application turns it on at start; without it (tests that
// count git runs, say) nothing runs in the background.
void set_totals_ahead(bool on);

// How many pages below the one shown are counted ahead.
inline constexpr std::uint64_t kPagesCountedAhead = 2;

// Counts the totals of the pages at raw offsets `offset`, `offset + page_size`, … of the date
// order of `roots`, `kPagesCountedAhead` of them. `library` says whether libgit2 may count, as
// for the page shown. The count holds the call's repository caches, never the call.
void count_totals_ahead(const CallContext& call, std::span<const HistoryRoot> roots,
                        std::uint64_t offset, std::uint64_t page_size, bool library);

// Waits while the worker counts the page of `roots` at `offset`.
void wait_for_totals_ahead(const std::filesystem::path& path, std::span<const HistoryRoot> roots,
                           std::uint64_t offset);

// Drops what is asked and waits for the count under way (tests, benchmarks).
void stop_totals_ahead();

}  // namespace vellumark
