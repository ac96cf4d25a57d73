#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "history/history_commit.h"

namespace vellumark {

inline constexpr std::string_view kHistoryCursorInvalid = "commit history cursor is invalid";
inline constexpr std::string_view kHistoryChanged =
    "commit history changed; reload from the first page";

// The compact JSON text of a cursor (six keys); fails only with the writer's message.
std::expected<std::string, std::string> write_history_cursor_text(const HistoryCursor& cursor);

// The cursor record read back from its text; the reader's own message on failure.
// The two label lists may be missing (empty lists).
std::expected<HistoryCursor, std::string> read_history_cursor_text(std::string_view text);

// The page state of a call: fresh without a cursor, else the cursor's own state once it is known
// to belong to the same query text (byte for byte) and the same roots in the same order.
Result<HistoryCursor> resume_history_cursor(const std::optional<std::string>& cursor_text,
                                            const std::string& query,
                                            std::span<const HistoryRoot> roots);

// The cursor of the page after this one; a writer failure is GitFailed with its message.
Result<std::string> next_history_cursor_text(const std::string& query,
                                             std::span<const HistoryRoot> roots,
                                             std::uint64_t next_offset,
                                             const LaneState& lane_state);

}  // namespace vellumark
