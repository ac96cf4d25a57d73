/*
 * Supplies the line-level steps of patch actions: finding the selection among parsed patch lines,
 * taking its text, pairing it, placing it in a file and editing the file's lines. File line
 * numbers count from 1 and vector indexes from 0. An element of FileLines includes its terminator,
 * while a patch line has a marker in front and its ending in a separate field. The edits change
 * just the vector they are given; reading and writing files is the caller's part.
 */
#include "working_tree/patch/patch_line_steps.h"

#include "working_tree/patch/patch_refusal.h"

namespace vellumark {
namespace {

using working_tree_patch::refused;

bool is_change(const PatchLine& line) {
  return line.kind == PatchLineKind::Addition || line.kind == PatchLineKind::Deletion;
}

// Empty when the line does not occur on that side, such as an addition under old numbering.
std::optional<std::uint64_t> anchor_number(const PatchLine& line, bool anchor_on_old) {
  return anchor_on_old ? line.old_line : line.new_line;
}

}  // namespace

std::string_view without_terminator(std::string_view line) {
  line.remove_suffix(file_line_terminator(line).size());
  return line;
}

std::string_view file_line_terminator(std::string_view line) {
  // Tested before "\n", which would match too and leave "foo\r" as the text of "foo\r\n".
  if (line.ends_with("\r\n")) return "\r\n";
  if (line.ends_with('\n')) return "\n";
  return "";
}

Result<std::size_t> find_selected_patch_line(const std::vector<PatchLine>& lines,
                                             const contract::WorkingTreePatchLineSelection& line) {
  PatchLineKind kind;
  if (line.kind == "addition") {
    kind = PatchLineKind::Addition;
  } else if (line.kind == "deletion") {
    kind = PatchLineKind::Deletion;
  } else {
    return std::unexpected(refused("only added and deleted lines can be changed individually"));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PatchLine& candidate = lines[i];
    // Numbers are compared as well as content, so the same text elsewhere in the patch is not
    // taken for the selection.
    if (candidate.kind == kind && candidate.content == line.content &&
        candidate.old_line == line.old_line && candidate.new_line == line.new_line) {
      return i;
    }
  }
  return std::unexpected(refused("selected line no longer exists"));
}

Result<std::string_view> patch_line_text(const PatchLine& line) {
  // The marker is one ASCII byte; a first byte of 0x80 or more belongs to a longer character,
  // which dropping one byte would split.
  if (line.content.empty() || static_cast<unsigned char>(line.content.front()) >= 0x80) {
    return std::unexpected(refused("selected line has invalid content"));
  }
  // A view into the patch line, valid only as long as that line is kept unchanged.
  return std::string_view(line.content).substr(1);
}

Result<std::string> patch_line_file_text(const std::vector<PatchLine>& lines, std::size_t at) {
  std::string text(VM_TRY(patch_line_text(lines[at])));
  // A no-newline marker right after the line means the file ends there without a terminator:
  // "+foo" then gives "foo", not "foo\n".
  bool last_of_file = at + 1 < lines.size() && lines[at + 1].kind == PatchLineKind::NoNewline;
  if (!last_of_file) text += line_ending_bytes(lines[at].line_ending);
  return text;
}

// Pairs deletions and additions of one unbroken run by their order: in "-a", "-b", "+x", a pairs
// with x and b has no partner. `at` must name a changed line, and the deletion comes first in the
// result.
std::optional<std::pair<std::size_t, std::size_t>> find_paired_change_line(
    const std::vector<PatchLine>& lines, std::size_t at) {
  std::size_t first = at;
  while (first > 0 && is_change(lines[first - 1])) --first;
  std::vector<std::size_t> deletions;
  std::vector<std::size_t> additions;
  for (std::size_t i = first; i < lines.size() && is_change(lines[i]); ++i) {
    (lines[i].kind == PatchLineKind::Deletion ? deletions : additions).push_back(i);
  }
  bool deletion = lines[at].kind == PatchLineKind::Deletion;
  const std::vector<std::size_t>& own = deletion ? deletions : additions;
  const std::vector<std::size_t>& other = deletion ? additions : deletions;
  std::size_t count = static_cast<std::size_t>(std::find(own.begin(), own.end(), at) - own.begin());
  if (count >= other.size()) return std::nullopt;
  if (deletion) return std::pair(at, other[count]);
  return std::pair(other[count], at);
}

// Finds the place by a neighbour in the same hunk that `target` also holds: the nearest one above,
// else the nearest below. The neighbour's text must still be at its number, or the position is
// refused as stale.
Result<LineInsertPosition> find_line_insert_position(const std::vector<PatchLine>& lines,
                                                     std::size_t at, const FileLines& target,
                                                     bool anchor_on_old) {
  std::optional<std::size_t> header;
  for (std::size_t i = at; i-- > 0;) {
    if (lines[i].kind == PatchLineKind::Hunk) {
      header = i;
      break;
    }
  }
  if (!header) return std::unexpected(refused("selected line has no diff hunk"));
  std::optional<std::size_t> anchor;
  bool before = true;
  for (std::size_t i = at; i-- > *header + 1;) {
    if (anchor_number(lines[i], anchor_on_old)) {
      anchor = i;
      break;
    }
  }
  if (!anchor) {
    before = false;
    for (std::size_t i = at + 1; i < lines.size() && lines[i].kind != PatchLineKind::Hunk; ++i) {
      if (anchor_number(lines[i], anchor_on_old)) {
        anchor = i;
        break;
      }
    }
  }
  if (!anchor) {
    // With no neighbour an empty file still has one possible place, its start.
    if (target.empty()) return LineInsertPosition{};
    return std::unexpected(refused("selected line has no reliable diff position"));
  }
  std::uint64_t m = *anchor_number(lines[*anchor], anchor_on_old);
  if (m == 0) return std::unexpected(refused("invalid diff line position"));
  std::string_view anchor_text = VM_TRY(patch_line_text(lines[*anchor]));
  // The size is tested first, so target[m - 1] is read only inside the file.
  if (m > target.size() || without_terminator(target[m - 1]) != anchor_text) {
    return std::unexpected(AppError::stale("file changed since the selected line was reviewed"));
  }
  LineInsertPosition position;
  position.index = before ? m : m - 1;
  position.crlf_form =
      lines[*anchor].line_ending == LineEnding::Lf && file_line_terminator(target[m - 1]) == "\r\n";
  return position;
}

void insert_file_line(FileLines& lines, std::size_t index, std::string text) {
  // A last line without a terminator needs one before text can follow, or the two would join. It
  // is taken from the new text, else from the line before the last, else "\n": adding "c" after
  // "a\r\n", "b" turns "b" into "b\r\n".
  if (index > 0 && index == lines.size() && file_line_terminator(lines.back()).empty()) {
    std::string_view terminator = file_line_terminator(text);
    if (terminator.empty() && lines.size() > 1) terminator = file_line_terminator(lines[index - 2]);
    lines.back() += terminator.empty() ? std::string_view("\n") : terminator;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(text));
}

std::string in_crlf_form(std::string text) {
  // Text without a newline, or already in CRLF form, is returned as it came.
  if (!text.ends_with('\n') || text.ends_with("\r\n")) return text;
  text.pop_back();
  text += "\r\n";
  return text;
}

bool file_line_matches(const FileLines& lines, std::uint64_t number, const std::string& file_text,
                       bool converted_form) {
  if (number == 0 || number > lines.size()) return false;
  const std::string& line = lines[number - 1];
  return line == file_text || (converted_form && line == in_crlf_form(file_text));
}

Result<void> remove_matching_file_line(FileLines& lines, std::optional<std::uint64_t> number,
                                       const std::string& file_text, bool converted_form) {
  // Checked before the erase, so a refusal leaves the lines as they were and *number - 1 is a
  // valid index.
  if (!number || !file_line_matches(lines, *number, file_text, converted_form)) {
    return std::unexpected(refused("selected line no longer matches the file content"));
  }
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*number - 1));
  return {};
}

Result<void> replace_file_line(FileLines& lines, std::optional<std::uint64_t> number,
                               std::string_view text) {
  if (!number || *number == 0)
    return std::unexpected(refused("selected line has no file position"));
  if (*number > lines.size()) return std::unexpected(refused("selected line is outside the file"));
  std::string& line = lines[*number - 1];
  std::string replaced(text);
  // The old line's ending is kept: "foo\r\n" replaced by "bar" becomes "bar\r\n", and a last line
  // without an ending stays without one.
  replaced += file_line_terminator(line);
  line = std::move(replaced);
  return {};
}

}  // namespace vellumark
