#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

enum class PatchLineKind { Metadata, Hunk, Context, Addition, Deletion, NoNewline };
enum class LineEnding { Lf, CrLf, None };

// One line of a unified diff. content + the bytes of line_ending give the diff line back.
struct PatchLine {
  PatchLineKind kind = PatchLineKind::Metadata;
  std::string content;
  std::optional<std::uint64_t> old_line;
  std::optional<std::uint64_t> new_line;
  LineEnding line_ending = LineEnding::Lf;
  bool operator==(const PatchLine&) const = default;
};

std::string_view patch_line_kind_name(PatchLineKind kind);
std::string_view line_ending_name(LineEnding ending);
// "\n", "\r\n" or "".
std::string_view line_ending_bytes(LineEnding ending);

// A line taken by itself, with no hunk around it.
PatchLineKind classify_diff_line(std::string_view content);

// What a hunk header line gives: each start and each line count, absent where unreadable.
// A range without a count ("-3") counts one line, as git writes it.
struct HunkHeader {
  std::optional<std::uint64_t> old_start;
  std::optional<std::uint64_t> new_start;
  std::optional<std::uint64_t> old_count;
  std::optional<std::uint64_t> new_count;
  bool operator==(const HunkHeader&) const = default;
};
HunkHeader parse_hunk_header(std::string_view line);
// One range word ("-3,2" or "+5") with its expected sign: the start.
std::optional<std::uint64_t> parse_hunk_range_start(std::string_view word, char sign);

// A text cut after every line feed: each line with its ending taken off and named ("\r\n"
// before "\n"; a carriage return elsewhere is an ordinary byte). No empty line follows a final
// line feed, and an empty text has no lines. Diff lines and file lines are cut by this alone.
struct TextLine {
  std::string_view text;
  LineEnding ending = LineEnding::Lf;
};

class LineCutter {
 public:
  explicit LineCutter(std::string_view text) : text_(text) {}

  std::optional<TextLine> next();

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  bool finished_ = false;
};

// One pass over a diff text, one record per line in text order; never fails.
//
// Inside a hunk the lines are classified by their first byte for as many old and new lines as
// the header counts, so an added "++x" or a removed "--- note" is numbered like any other
// line. After the counted lines the text is read line by line again, so the headers of a
// following file stay metadata. A header whose counts cannot be read opens a hunk that lasts
// until the next header.
class DiffLineIterator {
 public:
  explicit DiffLineIterator(std::string_view text) : lines_(text) {}

  std::optional<PatchLine> next();

 private:
  enum class Body { Outside, Counted, Open };

  PatchLineKind classify(std::string_view content);
  void number(PatchLine& line);

  LineCutter lines_;
  std::optional<std::uint64_t> old_counter_;
  std::optional<std::uint64_t> new_counter_;
  Body body_ = Body::Outside;
  std::uint64_t old_left_ = 0;
  std::uint64_t new_left_ = 0;
};

std::vector<PatchLine> parse_diff_lines(std::string_view text);

}  // namespace vellumark
