/*
 * Cuts diff text into lines, gives each a kind and numbers it on the old and new sides. LineCutter
 * finds the line and its ending, then DiffLineIterator::next calls classify and after it number,
 * in that order because numbering depends on the kind. The two share state: number sets up the
 * counters and the body state at a hunk header, and classify uses up the remaining counts on the
 * lines that follow. parse_diff_lines runs the iterator to the end and collects the records.
 */
#include "history/inspection/diff_parser.h"

#include <algorithm>
#include <limits>

#include "history/inspection/diff_words.h"

namespace vellumark {
namespace {

constexpr std::string_view kNoNewlineMarker = "\\ No newline";

// An absent counter stays absent, so after an unreadable start or an overflow the lines on that
// side go unnumbered until the next hunk header.
void advance(std::optional<std::uint64_t>& counter) {
  if (!counter) return;
  if (*counter == std::numeric_limits<std::uint64_t>::max()) {
    counter.reset();  // past the largest number there is no honest one
  } else {
    ++*counter;
  }
}

void count_down(std::uint64_t& left) {
  // The counts are unsigned, so stopping at zero prevents a wrap to a huge number when a hunk has
  // more lines on one side than its header declares.
  if (left > 0) --left;
}

struct RangeWord {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> count;
};

// With sign '-', "-3,2" gives start 3 and count 2, "-3" gives count 1, and "-3,x" gives start 3
// without a count. A wrong sign or an unreadable start leaves both absent.
RangeWord parse_range_word(std::string_view word, char sign) {
  if (word.empty() || word.front() != sign) return {};
  word.remove_prefix(1);
  std::size_t comma = word.find(',');
  RangeWord range;
  range.start = parse_unsigned_decimal(word.substr(0, comma));
  if (!range.start) return range;
  range.count =
      comma == std::string_view::npos ? 1 : parse_unsigned_decimal(word.substr(comma + 1));
  return range;
}

// The kind of a line inside a counted hunk, by its first byte; none for a line that cannot
// stand there and so ends the hunk.
std::optional<PatchLineKind> hunk_body_kind(std::string_view content) {
  // An empty line uses up neither count and does not end the hunk.
  if (content.empty()) return PatchLineKind::Metadata;
  switch (content.front()) {
    case ' ':
      return PatchLineKind::Context;
    case '+':
      return PatchLineKind::Addition;
    case '-':
      return PatchLineKind::Deletion;
    case '\\':
      // Whether this is the no-newline marker or other metadata, it belongs to neither side and
      // leaves the counts alone.
      return classify_diff_line(content);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string_view patch_line_kind_name(PatchLineKind kind) {
  switch (kind) {
    case PatchLineKind::Metadata:
      return "metadata";
    case PatchLineKind::Hunk:
      return "hunk";
    case PatchLineKind::Context:
      return "context";
    case PatchLineKind::Addition:
      return "addition";
    case PatchLineKind::Deletion:
      return "deletion";
    case PatchLineKind::NoNewline:
      return "noNewline";
  }
  return "metadata";
}

std::string_view line_ending_name(LineEnding ending) {
  switch (ending) {
    case LineEnding::Lf:
      return "lf";
    case LineEnding::CrLf:
      return "crLf";
    case LineEnding::None:
      return "none";
  }
  return "none";
}

std::string_view line_ending_bytes(LineEnding ending) {
  switch (ending) {
    case LineEnding::Lf:
      return "\n";
    case LineEnding::CrLf:
      return "\r\n";
    case LineEnding::None:
      return "";
  }
  return "";
}

PatchLineKind classify_diff_line(std::string_view content) {
  if (content.empty()) return PatchLineKind::Metadata;
  if (content.size() == 1) {
    switch (content.front()) {
      case '+':
        return PatchLineKind::Addition;
      case '-':
        return PatchLineKind::Deletion;
      case ' ':
        return PatchLineKind::Context;
      default:
        return PatchLineKind::Metadata;
    }
  }
  if (content.starts_with("@@")) return PatchLineKind::Hunk;
  if (content.size() >= kNoNewlineMarker.size() && content.starts_with(kNoNewlineMarker))
    return PatchLineKind::NoNewline;
  if (content.front() == '+') {
    // Without a hunk around it, "+++" is taken for a file header, so an added line "++x" would be
    // metadata here. DiffLineIterator avoids that by not asking this function about such lines
    // inside a hunk.
    if (content.size() == 2 || !content.starts_with("+++")) return PatchLineKind::Addition;
    return PatchLineKind::Metadata;
  }
  if (content.front() == '-') {
    if (content.size() == 2 || !content.starts_with("---")) return PatchLineKind::Deletion;
    return PatchLineKind::Metadata;
  }
  if (content.front() == ' ') return PatchLineKind::Context;
  return PatchLineKind::Metadata;
}

std::optional<std::uint64_t> parse_hunk_range_start(std::string_view word, char sign) {
  return parse_range_word(word, sign).start;
}

// "@@ -3,2 +5 @@ name" gives old start 3 and count 2, new start 5 and count 1; the words after the
// ranges are ignored. The first word must be exactly "@@", so a combined diff's "@@@" header
// yields no values.
HunkHeader parse_hunk_header(std::string_view line) {
  std::vector<std::string_view> words = split_unicode_words(line);
  HunkHeader header;
  if (words.empty() || words[0] != "@@") return header;
  if (words.size() > 1) {
    RangeWord old_range = parse_range_word(words[1], '-');
    header.old_start = old_range.start;
    header.old_count = old_range.count;
  }
  if (words.size() > 2) {
    RangeWord new_range = parse_range_word(words[2], '+');
    header.new_start = new_range.start;
    header.new_count = new_range.count;
  }
  return header;
}

PatchLineKind DiffLineIterator::classify(std::string_view content) {
  // While counts remain, the first byte alone decides, so "--- note" is a deletion here and not a
  // file header.
  if (body_ == Body::Counted) {
    if (std::optional<PatchLineKind> kind = hunk_body_kind(content)) {
      if (*kind == PatchLineKind::Context) {
        count_down(old_left_);
        count_down(new_left_);
      } else if (*kind == PatchLineKind::Deletion) {
        count_down(old_left_);
      } else if (*kind == PatchLineKind::Addition) {
        count_down(new_left_);
      }
      // The hunk ends with the line that uses up both counts. After "@@ -1,2 +1 @@", " a" leaves 1
      // old and 0 new, "-b" leaves 0 and 0, and a following "--- a/f" is metadata again.
      if (old_left_ == 0 && new_left_ == 0) body_ = Body::Outside;
      return *kind;
    }
    // A line that cannot belong to the body abandons the remaining counts and is classified by
    // itself below, so a new hunk header is still recognised after a hunk cut short.
    body_ = Body::Outside;
  } else if (body_ == Body::Open && (content.starts_with("+++") || content.starts_with("---"))) {
    return content.front() == '+' ? PatchLineKind::Addition : PatchLineKind::Deletion;
  }
  return classify_diff_line(content);
}

void DiffLineIterator::number(PatchLine& line) {
  switch (line.kind) {
    case PatchLineKind::Hunk: {
      HunkHeader header = parse_hunk_header(line.content);
      old_counter_ = header.old_start;
      new_counter_ = header.new_start;
      if (header.old_start && header.new_start && header.old_count && header.new_count) {
        old_left_ = *header.old_count;
        new_left_ = *header.new_count;
        // With both counts zero no body line will come to close the hunk, so it must be closed at
        // once; otherwise a following file header would be read as a change.
        body_ = old_left_ == 0 && new_left_ == 0 ? Body::Outside : Body::Counted;
      } else {
        body_ = Body::Open;
      }
      return;
    }
    case PatchLineKind::Context:
      line.old_line = old_counter_;
      line.new_line = new_counter_;
      advance(old_counter_);
      advance(new_counter_);
      return;
    case PatchLineKind::Addition:
      line.new_line = new_counter_;
      advance(new_counter_);
      return;
    case PatchLineKind::Deletion:
      line.old_line = old_counter_;
      advance(old_counter_);
      return;
    case PatchLineKind::Metadata:
    case PatchLineKind::NoNewline:
      return;
  }
}

// "a\nb" gives "a" with Lf, then "b" with None, then nothing. The returned text is a view into the
// original buffer, which must outlive it.
std::optional<TextLine> LineCutter::next() {
  if (finished_) return std::nullopt;
  std::string_view raw_line;
  std::size_t line_feed = text_.find('\n', start_);
  if (line_feed != std::string_view::npos) {
    raw_line = text_.substr(start_, line_feed + 1 - start_);
    start_ = line_feed + 1;
  } else {
    finished_ = true;
    // A text that ends in a line feed, or is empty, leaves start_ at its size; stopping here keeps
    // an empty last line from appearing.
    if (start_ >= text_.size()) return std::nullopt;
    raw_line = text_.substr(start_);
    start_ = text_.size();
  }
  TextLine line;
  if (raw_line.size() >= 2 && raw_line.ends_with("\r\n")) {
    raw_line.remove_suffix(2);
    line.ending = LineEnding::CrLf;
  } else if (raw_line.ends_with('\n')) {
    raw_line.remove_suffix(1);
    line.ending = LineEnding::Lf;
  } else {
    line.ending = LineEnding::None;
  }
  line.text = raw_line;
  return line;
}

std::optional<PatchLine> DiffLineIterator::next() {
  std::optional<TextLine> cut = lines_.next();
  if (!cut) return std::nullopt;
  PatchLine line;
  line.line_ending = cut->ending;
  line.content.assign(cut->text);
  line.kind = classify(cut->text);
  number(line);
  return line;
}

std::vector<PatchLine> parse_diff_lines(std::string_view text) {
  std::vector<PatchLine> lines;
  // One line per line feed and perhaps one after the last: a patch of thousands of lines is
  // then never moved while it grows.
  lines.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
  DiffLineIterator iterator(text);
  while (std::optional<PatchLine> line = iterator.next()) lines.push_back(std::move(*line));
  return lines;
}

}  // namespace vellumark
