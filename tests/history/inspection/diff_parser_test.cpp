/*
 * Checks the diff parser from its smallest part to whole texts: the kind of one line, the numbers
 * in a hunk header, the split into lines with their endings, and the old and new line numbers
 * those lines get. Tables of hand-written cases come first; the numbering tables reduce the parsed
 * lines with numbered() and join them again with rebuilt(), so one run checks both the numbers and
 * that no byte was lost. At the end DiffGenerator writes random diffs together with the records
 * they must parse into, and the last test compares the two.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "history/inspection/diff_parser.h"

namespace vellumark {
namespace {

using Number = std::optional<std::uint64_t>;
// Marks a side that has no number: the old side of an added line, the new side of a removed one,
// and both sides of headers and markers.
constexpr Number kNone = std::nullopt;

// The part of a PatchLine that the numbering tables compare. Content and line ending are left out
// to keep the tables short; rebuilt() covers those in the same loop.
struct Numbered {
  PatchLineKind kind;
  Number old_line;
  Number new_line;
  bool operator==(const Numbered&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when an EXPECT_EQ fails, so it has to stay in
// the namespace of Numbered. A missing number prints as "-": an added line numbered 4 ends in
// "(-,4)" after its kind.
void PrintTo(const Numbered& line, std::ostream* out) {
  auto number = [](Number n) { return n ? std::to_string(*n) : std::string("-"); };
  *out << patch_line_kind_name(line.kind) << "(" << number(line.old_line) << ","
       << number(line.new_line) << ")";
}

std::vector<Numbered> numbered(const std::vector<PatchLine>& lines) {
  std::vector<Numbered> out;
  out.reserve(lines.size());
  for (const PatchLine& line : lines) out.push_back({line.kind, line.old_line, line.new_line});
  return out;
}

// Joins each content with the bytes of its own ending. The result must equal the parsed text byte
// for byte, so a parser that drops a lone CR or adds a final line feed fails here even when its
// kinds and numbers are right.
std::string rebuilt(const std::vector<PatchLine>& lines) {
  std::string text;
  for (const PatchLine& line : lines) {
    text += line.content;
    text += line_ending_bytes(line.line_ending);
  }
  return text;
}

using K = PatchLineKind;

TEST(ClassifyDiffLine, FollowsTheTableByBytes) {
  struct Case {
    std::string content;
    PatchLineKind kind;
  };
  const std::vector<Case> cases = {
      {"", K::Metadata},
      {"+", K::Addition},
      {"-", K::Deletion},
      {" ", K::Context},
      {"x", K::Metadata},
      {"\\", K::Metadata},
      {"@@", K::Hunk},
      {"@@@ -1 -1 +1 @@@", K::Hunk},
      {"\\ No newline at end of file", K::NoNewline},
      {"\\ No newline", K::NoNewline},
      {"\\ No newlin", K::Metadata},
      {"++", K::Addition},
      {"+-", K::Addition},
      {"+++", K::Metadata},
      {"+++ b/file", K::Metadata},
      {"++x", K::Addition},
      {"+text", K::Addition},
      {"--", K::Deletion},
      {"---", K::Metadata},
      {"--- a/file", K::Metadata},
      {"--x", K::Deletion},
      {"-text", K::Deletion},
      {" text", K::Context},
      {"diff --git a/f b/f", K::Metadata},
      {"index 0000000..1111111 100644", K::Metadata},
      {"Binary files a/x and b/x differ", K::Metadata},
      {"\tx", K::Metadata},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_diff_line(c.content), c.kind) << c.content;
}

TEST(HunkHeader, ReadsStartsAndCounts) {
  struct Case {
    std::string line;
    HunkHeader header;
  };
  // The expected header lists old start, new start, old count, new count, so "-3,2 +3,3" gives {3,
  // 3, 2, 3}. A count left out means 1, but an unreadable start leaves its count empty as well,
  // and an unreadable count leaves the start intact. The largest 64-bit value is still read and
  // one more gives no number instead of wrapping. Swapped sides, a bare "@@" and the three-sided
  // "@@@" form give an empty header, while extra or Unicode spaces between the parts are accepted.
  const std::vector<Case> cases = {
      {"@@ -3,2 +3,3 @@ fn main()", {3, 3, 2, 3}},
      {"@@ -0,0 +1 @@", {0, 1, 0, 1}},
      {"@@ -1 +0,0 @@", {1, 0, 1, 0}},
      {"@@ -a +1 @@", {kNone, 1, kNone, 1}},
      {"@@ -+7,1 +8 @@", {7, 8, 1, 1}},
      {"@@ -5,x +5,1 @@", {5, 5, kNone, 1}},
      {"@@ - +5 @@", {kNone, 5, kNone, 1}},
      {"@@ -18446744073709551615,1 +1 @@", {18446744073709551615u, 1, 1, 1}},
      {"@@ -18446744073709551616 +1 @@", {kNone, 1, kNone, 1}},
      {"@@ +1 -1 @@", {}},
      {"@@", {}},
      {"@@@ -1,2 -1,2 +1,3 @@@", {}},
      {"@@\u00a0-4,1\u2003+6,2 @@", {4, 6, 1, 2}},
      {"  @@   -2,1   +2,1   @@  ", {2, 2, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hunk_header(c.line), c.header) << c.line;
  // The second argument is the sign the range must begin with. The same text with the other sign,
  // no text, or a sign without digits gives no number.
  EXPECT_EQ(parse_hunk_range_start("-12,4", '-'), 12u);
  EXPECT_EQ(parse_hunk_range_start("+12", '-'), kNone);
  EXPECT_EQ(parse_hunk_range_start("", '+'), kNone);
  EXPECT_EQ(parse_hunk_range_start("+,3", '+'), kNone);
  EXPECT_EQ(parse_hunk_range_start("+-3", '+'), kNone);
}

TEST(ParseDiffLines, SplitsAtLineFeedsAndKeepsEachEnding) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, LineEnding>> lines;
  };
  // Lines end at LF, and one CR directly before it belongs to the ending. So "x\r\r\n" keeps one
  // CR in its content, and a CR in mid-line or at the end of the text without an LF stays content.
  // A final LF closes the last line and opens no empty one after it, which is why "\n" is one line
  // and not two.
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {{"", LineEnding::Lf}}},
      {"a\r\nb\nc", {{"a", LineEnding::CrLf}, {"b", LineEnding::Lf}, {"c", LineEnding::None}}},
      {"\r\n", {{"", LineEnding::CrLf}}},
      {"x\r\r\n", {{"x\r", LineEnding::CrLf}}},
      {"a\rb\n", {{"a\rb", LineEnding::Lf}}},
      {"end\r", {{"end\r", LineEnding::None}}},
      {"a\n\nb\n", {{"a", LineEnding::Lf}, {"", LineEnding::Lf}, {"b", LineEnding::Lf}}},
  };
  for (const Case& c : cases) {
    std::vector<PatchLine> lines = parse_diff_lines(c.text);
    // The loop below indexes both lists by the same position, so a differing length has to stop
    // the test first.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].content, c.lines[i].first) << c.text;
      EXPECT_EQ(lines[i].line_ending, c.lines[i].second) << c.text;
    }
    EXPECT_EQ(rebuilt(lines), c.text);
  }
}

TEST(ParseDiffLines, NumbersLinesFromTheHunkHeaders) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<Numbered> lines;
  };
  // Context moves both counters, a deletion the old one and an addition the new one. In the worked
  // example both start at 3: " a" is 3/3, "-b" is old 4, "+c" and "+d" are new 4 and 5, and " e"
  // is old 5, new 6. A side whose start can't be read stays without numbers while the other side
  // goes on counting.
  const std::vector<Case> cases = {
      {"worked example",
       "@@ -3,2 +3,3 @@ fn main()\n a\n-b\n+c\n+d\n e\n",
       {{K::Hunk, kNone, kNone},
        {K::Context, 3, 3},
        {K::Deletion, 4, kNone},
        {K::Addition, kNone, 4},
        {K::Addition, kNone, 5},
        {K::Context, 5, 6}}},
      {"starts that differ on the two sides",
       "@@ -3 +5 @@\n x\n-y\n+z\n+w\n v\n",
       {{K::Hunk, kNone, kNone},
        {K::Context, 3, 5},
        {K::Deletion, 4, kNone},
        {K::Addition, kNone, 6},
        {K::Addition, kNone, 7},
        {K::Context, 5, 8}}},
      {"file headers before the first hunk",
       "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -1 +1 @@\n-x\n+y\n",
       {{K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Hunk, kNone, kNone},
        {K::Deletion, 1, kNone},
        {K::Addition, kNone, 1}}},
      {"new file",
       "@@ -0,0 +1,2 @@\n+a\n+b\n",
       {{K::Hunk, kNone, kNone}, {K::Addition, kNone, 1}, {K::Addition, kNone, 2}}},
      {"deleted file",
       "@@ -1,2 +0,0 @@\n-a\n-b\n",
       {{K::Hunk, kNone, kNone}, {K::Deletion, 1, kNone}, {K::Deletion, 2, kNone}}},
      {"unreadable old start",
       "@@ -a +1 @@\n x\n-y\n+z\n",
       {{K::Hunk, kNone, kNone},
        {K::Context, kNone, 1},
        {K::Deletion, kNone, kNone},
        {K::Addition, kNone, 2}}},
      {"missing newline marker keeps the numbering",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n",
       {{K::Hunk, kNone, kNone},
        {K::Context, 1, 1},
        {K::Deletion, 2, kNone},
        {K::NoNewline, kNone, kNone},
        {K::Addition, kNone, 2},
        {K::NoNewline, kNone, kNone}}},
      {"a bare @@ leaves both sides unnumbered",
       "@@\n a\n+b\n",
       {{K::Hunk, kNone, kNone}, {K::Context, kNone, kNone}, {K::Addition, kNone, kNone}}},
      {"a second hunk restarts both counters",
       "@@ -1,1 +1,1 @@\n-a\n+b\n@@ -10,1 +20,2 @@\n c\n+d\n",
       {{K::Hunk, kNone, kNone},
        {K::Deletion, 1, kNone},
        {K::Addition, kNone, 1},
        {K::Hunk, kNone, kNone},
        {K::Context, 10, 20},
        {K::Addition, kNone, 21}}},
      {"body lines before any hunk get no numbers",
       " a\n-b\n+c\n",
       {{K::Context, kNone, kNone}, {K::Deletion, kNone, kNone}, {K::Addition, kNone, kNone}}},
  };
  for (const Case& c : cases) {
    std::vector<PatchLine> lines = parse_diff_lines(c.text);
    EXPECT_EQ(numbered(lines), c.lines) << c.name;
    EXPECT_EQ(rebuilt(lines), c.text) << c.name;
  }
}

// Removed and added lines whose own text begins with "--" or "++" are body lines while the
// header's counts last: they are numbered, and the lines after them keep their numbers.
TEST(ParseDiffLines, DashesAndPlusesInsideAHunkAreBodyLines) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<Numbered> lines;
  };
  const std::vector<Case> cases = {
      {"removed comment and rule",
       "--- a/f.sql\n+++ b/f.sql\n@@ -1,4 +1,3 @@\n keep\n--- comment\n----\n+++ added\n tail\n",
       {{K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Hunk, kNone, kNone},
        {K::Context, 1, 1},
        {K::Deletion, 2, kNone},
        {K::Deletion, 3, kNone},
        {K::Addition, kNone, 2},
        {K::Context, 4, 3}}},
      {"removed line that reads like a header",
       "@@ -1,2 +1,1 @@\n--- a/other\n same\n",
       {{K::Hunk, kNone, kNone}, {K::Deletion, 1, kNone}, {K::Context, 2, 1}}},
      {"added line that reads like a header",
       "@@ -1,1 +1,2 @@\n++++ b/other\n same\n",
       {{K::Hunk, kNone, kNone}, {K::Addition, kNone, 1}, {K::Context, 1, 2}}},
      {"the next file's headers after the counted lines stay metadata",
       "@@ -1 +1 @@\n-a\n+b\ndiff --git a/g b/g\n--- a/g\n+++ b/g\n@@ -4 +4 @@\n-c\n+d\n",
       {{K::Hunk, kNone, kNone},
        {K::Deletion, 1, kNone},
        {K::Addition, kNone, 1},
        {K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone},
        {K::Hunk, kNone, kNone},
        {K::Deletion, 4, kNone},
        {K::Addition, kNone, 4}}},
      {"a header without counts lasts until the next header",
       "@@ -a +1 @@\n+++x\n---y\n",
       {{K::Hunk, kNone, kNone}, {K::Addition, kNone, 1}, {K::Deletion, kNone, kNone}}},
      {"a line that cannot stand in a hunk ends it",
       "@@ -1,3 +1,3 @@\n a\nnot a body line\n--- a/g\n",
       {{K::Hunk, kNone, kNone},
        {K::Context, 1, 1},
        {K::Metadata, kNone, kNone},
        {K::Metadata, kNone, kNone}}},
  };
  for (const Case& c : cases) {
    std::vector<PatchLine> lines = parse_diff_lines(c.text);
    EXPECT_EQ(numbered(lines), c.lines) << c.name;
    EXPECT_EQ(rebuilt(lines), c.text) << c.name;
  }
}

TEST(DiffLineIterator, GivesTheEndAgainAfterTheEnd) {
  // One line is in the text, so the first call takes it. The two calls after it check that
  // reaching the end is a lasting state and does not start the text over.
  DiffLineIterator iterator("a\n");
  ASSERT_TRUE(iterator.next().has_value());
  EXPECT_FALSE(iterator.next().has_value());
  EXPECT_FALSE(iterator.next().has_value());
}

// A generated diff together with the records its generator knows it must parse into.
struct GeneratedDiff {
  std::string text;
  std::vector<PatchLine> expected;
};

class DiffGenerator {
 public:
  // The same seed gives the same diffs with the same standard library. The engine's sequence is
  // fixed by the C++ standard, but the way uniform_int_distribution maps it to a range is not.
  explicit DiffGenerator(std::uint32_t seed) : random_(seed) {}

  GeneratedDiff diff() {
    GeneratedDiff out;
    int files = pick(1, 2);
    for (int file = 0; file < files; ++file) {
      std::string name = "f" + std::to_string(file);
      std::string header = "diff --git a/";
      header.append(name).append(" b/").append(name);
      emit(out, header, K::Metadata, kNone, kNone);
      emit(out, "--- a/" + name, K::Metadata, kNone, kNone);
      emit(out, "+++ b/" + name, K::Metadata, kNone, kNone);
      std::uint64_t old_line = static_cast<std::uint64_t>(pick(0, 3));
      std::uint64_t new_line = old_line;
      int hunks = pick(1, 3);
      for (int hunk = 0; hunk < hunks; ++hunk) {
        old_line += static_cast<std::uint64_t>(pick(1, 40));
        new_line += static_cast<std::uint64_t>(pick(1, 40));
        hunk_into(out, old_line, new_line, hunk + 1 == hunks);
      }
    }
    // One diff in four loses its final line ending. The LF goes first and then the CR if the
    // ending had one, and the expected record changes with the text. The line itself survives,
    // because an emitted content holds at least a marker character.
    if (!out.expected.empty() && pick(0, 3) == 0) {
      // The text's last line without a line feed.
      out.text.pop_back();
      if (out.expected.back().line_ending == LineEnding::CrLf) out.text.pop_back();
      out.expected.back().line_ending = LineEnding::None;
    }
    return out;
  }

 private:
  // Both ends are included, and low must not be greater than high.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // File-line texts chosen to look like diff syntax once a marker is put in front.
  std::string line_text() {
    static const std::vector<std::string> shapes = {"",
                                                    "-",
                                                    "--",
                                                    "---",
                                                    "-- comment",
                                                    "+",
                                                    "++",
                                                    "+++",
                                                    "++ b/",
                                                    "\\",
                                                    "\\ No newline at end of file",
                                                    "@@",
                                                    "@@ -1 +1 @@",
                                                    " ",
                                                    "text",
                                                    "diff --",
                                                    "tab\t",
                                                    "\r"};
    std::string text = shapes[static_cast<std::size_t>(pick(0, int(shapes.size()) - 1))];
    // About a third of the texts get a suffix such as "x42", so the look-alikes also occur with
    // more text behind them, for example "---x42" or a CR in mid-line.
    if (pick(0, 2) == 0) text += "x" + std::to_string(pick(0, 99));
    return text;
  }

  // Writes one hunk and moves old_line and new_line past it, so the caller's next gap starts where
  // this hunk ended. The body is made before anything is emitted, because the header stands first
  // in the text and needs the counts of both sides. With a length of 0 the hunk is a header alone.
  void hunk_into(GeneratedDiff& out, std::uint64_t& old_line, std::uint64_t& new_line, bool last) {
    struct Body {
      PatchLineKind kind;
      std::string text;
    };
    std::vector<Body> body;
    std::uint64_t old_count = 0;
    std::uint64_t new_count = 0;
    int length = pick(0, 12);
    for (int i = 0; i < length; ++i) {
      int roll = pick(0, 2);
      PatchLineKind kind = roll == 0 ? K::Context : roll == 1 ? K::Deletion : K::Addition;
      char marker = kind == K::Context ? ' ' : kind == K::Deletion ? '-' : '+';
      body.push_back({kind, marker + line_text()});
      // A context line counts on both sides. One context line, two deletions and one addition give
      // an old count of 3 and a new count of 2. The parser relies on these counts to tell body
      // lines from the next file's headers.
      if (kind != K::Addition) ++old_count;
      if (kind != K::Deletion) ++new_count;
    }
    std::string header = "@@ -" + range(old_line, old_count) + " +" + range(new_line, new_count) +
                         " @@" + (pick(0, 1) ? " section --- +++" : "");
    emit(out, header, K::Hunk, kNone, kNone);
    for (std::size_t i = 0; i < body.size(); ++i) {
      const Body& line = body[i];
      // The numbers are taken before the counters move, so the first body line carries the start
      // given in the header.
      Number old_number = line.kind == K::Addition ? kNone : Number(old_line);
      Number new_number = line.kind == K::Deletion ? kNone : Number(new_line);
      emit(out, line.text, line.kind, old_number, new_number);
      if (line.kind != K::Addition) ++old_line;
      if (line.kind != K::Deletion) ++new_line;
      // The marker follows the last line of a file's last hunk half of the time, and other body
      // lines about once in twenty. It changes neither the counts nor the counters, so the
      // numbering after it must go on as if it weren't there.
      bool end_of_side = last && i + 1 == body.size();
      if ((end_of_side || pick(0, 9) == 0) && pick(0, 1) == 0)
        emit(out, "\\ No newline at end of file", K::NoNewline, kNone, kNone);
    }
  }

  // Writes a range as git does. A count of 1 is left out, and an empty side names the line before
  // it: start 5 gives "5" for one line, "5,3" for three and "4,0" for none. The test for a start
  // above 0 keeps the unsigned subtraction from wrapping.
  static std::string range(std::uint64_t start, std::uint64_t count) {
    if (count == 1) return std::to_string(start);
    return std::to_string(count == 0 && start > 0 ? start - 1 : start) + "," +
           std::to_string(count);
  }

  // Appends one line to the text and its record to the expected list. The two must grow together
  // here, or the comparison by index in the test below loses its meaning.
  void emit(GeneratedDiff& out, std::string content, PatchLineKind kind, Number old_line,
            Number new_line) {
    LineEnding ending = pick(0, 2) == 0 ? LineEnding::CrLf : LineEnding::Lf;
    // A content that ends in CR followed by LF reads as CR LF; the generator says so too.
    if (ending == LineEnding::Lf && content.ends_with('\r')) {
      content.pop_back();
      ending = LineEnding::CrLf;
    }
    out.text += content;
    out.text += line_ending_bytes(ending);
    // The content is moved from here, so it has to be added to the text before this line.
    out.expected.push_back({kind, std::move(content), old_line, new_line, ending});
  }

  std::mt19937 random_;
};

TEST(ParseDiffLines, GeneratedDiffsParseAsGeneratedAndRebuildExactly) {
  // One generator serves all the rounds, so each round continues the random sequence instead of
  // repeating the first diff.
  DiffGenerator generator(20261215);
  for (int round = 0; round < 2000; ++round) {
    GeneratedDiff diff = generator.diff();
    std::vector<PatchLine> lines = parse_diff_lines(diff.text);
    // The lossless check comes first because it doesn't depend on kinds or numbers. The size is
    // compared next, before the loop indexes both lists. The assertions stop at the first bad
    // round and print its number.
    ASSERT_EQ(rebuilt(lines), diff.text) << "round " << round;
    ASSERT_EQ(lines.size(), diff.expected.size()) << "round " << round << "\n" << diff.text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i], diff.expected[i])
          << "round " << round << " line " << i << " " << lines[i].content << "\n"
          << diff.text;
    }
  }
}

}  // namespace
}  // namespace vellumark
