/*
 * Edits a file's lines in memory: splits one, merges it with a neighbour or moves it. Each edit
 * checks its positions before changing anything, so a refusal leaves the lines as they were, and
 * settles the terminators itself, because they are part of the line strings. Reading and writing
 * the file is left to the caller.
 */
#include "working_tree/patch/file_line_edits.h"

#include <algorithm>
#include <string>

#include "working_tree/patch/patch_line_steps.h"
#include "working_tree/patch/patch_refusal.h"

namespace vellumark {
namespace {

using working_tree_patch::refused;

// Turns a 1-based position into an index: in a file of 3 lines, 3 gives 2, while none, 0 and 4 are
// refused.
Result<std::size_t> selected_index(const FileLines& lines, LinePosition position) {
  if (!position || *position == 0) {
    return std::unexpected(refused("selected line has no file position"));
  }
  if (*position > lines.size())
    return std::unexpected(refused("selected line is outside the file"));
  return static_cast<std::size_t>(*position - 1);
}

std::string with_terminator(std::string_view text, std::string_view terminator) {
  std::string line(text);
  line += terminator;
  return line;
}

std::ptrdiff_t offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

}  // namespace

std::string_view own_terminator(const FileLines& lines, std::size_t index) {
  // The line at `index` itself is looked at only in the second loop. The min allows an `index`
  // past the end. For "a\r\n" and "b" with index 1, this loop finds "\r\n".
  for (std::size_t i = std::min(index, lines.size()); i-- > 0;) {
    std::string_view terminator = file_line_terminator(lines[i]);
    if (!terminator.empty()) return terminator;
  }
  for (std::size_t i = index; i < lines.size(); ++i) {
    std::string_view terminator = file_line_terminator(lines[i]);
    if (!terminator.empty()) return terminator;
  }
  return "\n";
}

Result<void> split_file_line(FileLines& lines, LinePosition position, std::string_view left,
                             std::string_view right) {
  std::size_t at = VM_TRY(selected_index(lines, position));
  // A copy, because lines[at] is overwritten before the right half is built. Splitting a last line
  // "ab" that follows "x\r\n" gives "a\r\n" and "b", so the file still ends without a terminator.
  std::string terminator(file_line_terminator(lines[at]));
  std::string first = with_terminator(
      left, terminator.empty() ? own_terminator(lines, at) : std::string_view(terminator));
  lines[at] = std::move(first);
  lines.insert(lines.begin() + offset(at + 1), with_terminator(right, terminator));
  return {};
}

Result<void> merge_file_line_with_next(FileLines& lines, LinePosition position,
                                       std::string_view merged) {
  std::size_t at = VM_TRY(selected_index(lines, position));
  if (at + 1 == lines.size()) {
    return std::unexpected(refused("the last line cannot be merged with a next line"));
  }
  lines[at] = with_terminator(merged, file_line_terminator(lines[at]));
  lines.erase(lines.begin() + offset(at + 1));
  return {};
}

Result<void> merge_file_line_with_previous(FileLines& lines, LinePosition position,
                                           std::string_view merged) {
  if (!position || *position == 0) {
    return std::unexpected(refused("selected line has no file position"));
  }
  // Position 1 is refused before the index is used, as lines[at - 1] would lie before the first
  // line.
  if (*position == 1) {
    return std::unexpected(refused("the first line cannot be merged with a previous line"));
  }
  std::size_t at = VM_TRY(selected_index(lines, position));
  lines[at - 1] = with_terminator(merged, file_line_terminator(lines[at]));
  lines.erase(lines.begin() + offset(at));
  return {};
}

Result<void> move_file_line(FileLines& lines, LinePosition source, LinePosition target,
                            bool after) {
  if (!source || *source == 0) {
    return std::unexpected(refused("selected line has no file position"));
  }
  if (!target || *target == 0) return std::unexpected(refused("target line has no file position"));
  if (*source > lines.size() || *target > lines.size()) {
    return std::unexpected(refused("selected line is outside the file"));
  }
  if (*source == *target) return {};
  std::size_t from = static_cast<std::size_t>(*source - 1);
  std::size_t to = static_cast<std::size_t>(*target - 1);
  std::string moved = std::move(lines[from]);
  lines.erase(lines.begin() + offset(from));
  std::size_t index = (from > to ? to : to - 1) + (after ? 1 : 0);
  if (index < lines.size() && file_line_terminator(moved).empty()) {
    moved += own_terminator(lines, index);
  }
  insert_file_line(lines, index, std::move(moved));
  return {};
}

}  // namespace vellumark
