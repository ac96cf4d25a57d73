#pragma once

// The edits of one line of a file's lines, by 1-based position. New text always takes the
// terminator of the line the user selected; the user's text never carries one.

#include <cstdint>
#include <optional>
#include <string_view>

#include "errors/app_error.h"
#include "working_tree/patch/edited_file_contents.h"

namespace vellumark {

using LinePosition = std::optional<std::uint64_t>;

// Line p becomes left, and right is put after it. A last line without a terminator gives the
// left half one, the file's own, so the halves stay two lines.
Result<void> split_file_line(FileLines& lines, LinePosition position, std::string_view left,
                             std::string_view right);
// Line p becomes the merged text and line p+1 goes.
Result<void> merge_file_line_with_next(FileLines& lines, LinePosition position,
                                       std::string_view merged);
// Line p-1 becomes the merged text with line p's terminator, and line p goes.
Result<void> merge_file_line_with_previous(FileLines& lines, LinePosition position,
                                           std::string_view merged);
// Line s put directly before or after line t. A line that stops being the last gets a
// terminator, so no two lines run together.
Result<void> move_file_line(FileLines& lines, LinePosition source, LinePosition target, bool after);

// The positions an edit reads or shifts, lowest and highest; used to check that two versions
// agree there.
struct LineSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// The terminator the file uses elsewhere: that of the nearest line before `index`, else after
// it, else "\n".
std::string_view own_terminator(const FileLines& lines, std::size_t index);

}  // namespace vellumark
