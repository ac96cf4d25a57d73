#pragma once

// The steps of a line action on a freshly parsed side patch: the selected line found again,
// its text, its partner in a changed line, and where it goes in the target version's lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/diff_parser.h"
#include "records/command_arguments.h"
#include "working_tree/patch/edited_file_contents.h"

namespace vellumark {

// The first addition or deletion equal to the selection in kind, content and both numbers.
Result<std::size_t> find_selected_patch_line(const std::vector<PatchLine>& lines,
                                             const contract::WorkingTreePatchLineSelection& line);

// The content without its "+", "-" or " ".
Result<std::string_view> patch_line_text(const PatchLine& line);

// The text and the terminator the line has in its file. A line followed by "\ No newline at
// end of file" is the file's last and has none, whatever the diff line itself ended with.
Result<std::string> patch_line_file_text(const std::vector<PatchLine>& lines, std::size_t at);

// The deletion and the addition that make one changed line with the line at `at`, counted in
// order within its run of changed lines; none when it has no partner.
std::optional<std::pair<std::size_t, std::size_t>> find_paired_change_line(
    const std::vector<PatchLine>& lines, std::size_t at);

// Where the line goes in the target lines, by its nearest numbered neighbour in its hunk on
// the anchor side, confirmed against the target. `crlf_form` says the target holds the
// neighbour with "\r\n" where the patch shows "\n": git converts the file's line endings, so a
// line put there takes the file's own form.
struct LineInsertPosition {
  std::size_t index = 0;
  bool crlf_form = false;
};
Result<LineInsertPosition> find_line_insert_position(const std::vector<PatchLine>& lines,
                                                     std::size_t at, const FileLines& target,
                                                     bool anchor_on_old);

// `text` put in as the line at `index`. A line put after a last line without a terminator
// would run into it, so that line first gets the terminator of the inserted text, or of the
// line before it, or "\n".
void insert_file_line(FileLines& lines, std::size_t index, std::string text);

// `text` in the file's own form: "\n" becomes "\r\n".
std::string in_crlf_form(std::string text);

// Line `number` removed when it is exactly `file_text`, or, in a working-tree file whose
// endings git converts (`converted_form`), that text with "\r\n" for its "\n".
Result<void> remove_matching_file_line(FileLines& lines, std::optional<std::uint64_t> number,
                                       const std::string& file_text, bool converted_form);

// Whether line `number` (1-based) is `file_text` as above.
bool file_line_matches(const FileLines& lines, std::uint64_t number, const std::string& file_text,
                       bool converted_form);

// Line `number` becomes `text` with the line's own terminator; the old text is not compared.
Result<void> replace_file_line(FileLines& lines, std::optional<std::uint64_t> number,
                               std::string_view text);

// The line's terminator: "\r\n", "\n" or nothing.
std::string_view file_line_terminator(std::string_view line);
// The line without it.
std::string_view without_terminator(std::string_view line);

}  // namespace vellumark
