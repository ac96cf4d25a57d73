/*
 * Cuts a file's bytes into lines, either as plain strings that keep their endings or as patch
 * lines that hold the ending in a field; both refuse bytes that are not UTF-8 before cutting.
 */
#include "working_tree/patch/file_lines.h"

#include "text/utf8.h"

namespace vellumark {
namespace {

Result<void> require_utf8(std::string_view bytes) {
  if (text::is_valid_utf8(bytes)) return {};
  return std::unexpected(AppError::refused("line actions require UTF-8 text files"));
}

}  // namespace

Result<std::vector<std::string>> split_file_lines(std::string_view bytes) {
  VM_TRY(require_utf8(bytes));
  std::vector<std::string> lines;
  LineCutter cutter(bytes);
  while (std::optional<TextLine> line = cutter.next()) {
    std::string& kept = lines.emplace_back(line->text);
    // The ending goes back on the text: "a\r\nb" gives "a\r\n" and "b".
    kept += line_ending_bytes(line->ending);
  }
  return lines;
}

Result<std::vector<PatchLine>> file_bytes_to_context_lines(std::string_view bytes) {
  VM_TRY(require_utf8(bytes));
  std::vector<PatchLine> lines;
  LineCutter cutter(bytes);
  std::uint64_t number = 0;
  while (std::optional<TextLine> line = cutter.next()) {
    ++number;
    PatchLine& context = lines.emplace_back();
    context.kind = PatchLineKind::Context;
    // One byte more for the leading space that marks a context line in a diff.
    context.content.reserve(line->text.size() + 1);
    context.content += ' ';
    context.content += line->text;
    context.old_line = number;
    context.new_line = number;
    context.line_ending = line->ending;
  }
  return lines;
}

}  // namespace vellumark
