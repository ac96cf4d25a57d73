/*
 * Compares parse_diff_lines with real git output on random files. Each round writes an old text
 * and a changed copy, has git diff them, and follows the line numbers of the parsed deletions,
 * additions and context lines back to the texts. The parsed lines must also join up again to the
 * exact diff bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "history/inspection/diff_parser.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

// Each line of a file without its line feed (a carriage return before it stays).
std::vector<std::string> file_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A body line's text as it stands in its file.
std::string file_text(const PatchLine& line) {
  // The first character of content is the diff marker. A carriage return counted in line_ending
  // goes back on, because file_lines keeps it as part of the line.
  return line.content.substr(1) + (line.line_ending == LineEnding::CrLf ? "\r" : "");
}

std::string random_file(std::mt19937& random) {
  // With a deletion marker in front, -- becomes ---, and with an addition marker ++ becomes +++,
  // so body lines can look like file headers.
  static const std::vector<std::string> shapes = {
      "--", "---", "-- comment", "++", "+++",         "+++ b/x", "-",
      "+",  "",    " ",          "\\", "@@ -1 +1 @@", "plain",   "diff --git a/x b/x"};
  std::uniform_int_distribution<int> count(0, 30);
  std::uniform_int_distribution<int> shape(0, static_cast<int>(shapes.size()) - 1);
  std::uniform_int_distribution<int> coin(0, 3);
  std::string text;
  int lines = count(random);
  for (int i = 0; i < lines; ++i) {
    text += shapes[static_cast<std::size_t>(shape(random))];
    if (coin(random) == 0) text += std::to_string(i);
    text += coin(random) == 0 ? "\r\n" : "\n";
  }
  // One time in four a text that isn't empty loses its last line feed; after \r\n that leaves a
  // bare carriage return at the end.
  if (!text.empty() && coin(random) == 0) text.pop_back();
  return text;
}

std::string mutated(std::mt19937& random, const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // stop lies past the line feed, so each piece keeps its own ending and unchanged lines are
    // copied byte for byte.
    std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, stop - start));
    start = stop;
  }
  std::uniform_int_distribution<int> action(0, 5);
  std::string other = random_file(random);
  std::vector<std::string> extra = file_lines(other);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int roll = action(random);
    if (roll == 0) continue;                                                 // removed
    if (roll == 1 && !extra.empty()) out += extra[i % extra.size()] + "\n";  // added
    out += lines[i];
  }
  if (action(random) == 0) out += other;
  return out;
}

// Real git diffs of files whose lines look like diff syntax: every body line must name the
// line of its file that it shows.
TEST(DiffParserAgainstGit, BodyLinesPointAtTheirFileLines) {
  testing::TempDir folder;
  std::mt19937 random(90210);
  for (int round = 0; round < 60; ++round) {
    std::string old_text = random_file(random);
    std::string new_text = mutated(random, old_text);
    testing::write_file(folder / "old", old_text);
    testing::write_file(folder / "new", new_text);
    // Pointing both variables at the temporary folder keeps the user's own git configuration from
    // changing the diff.
    testing::ProgramOptions isolated;
    isolated.environment["HOME"] = folder.path().string();
    isolated.environment["XDG_CONFIG_HOME"] = folder.path().string();
    // An empty context line must keep its leading space, hence suppressBlankEmpty=false: file_text
    // calls substr(1), which throws on an empty string. round % 4 asks for zero to three lines of
    // context.
    testing::ProgramResult diff = testing::run_program(
        {"/usr/bin/git", "-c", "core.autocrlf=false", "-c", "diff.suppressBlankEmpty=false", "diff",
         "--no-index", "--no-color", "--unified=" + std::to_string(round % 4),
         (folder / "old").string(), (folder / "new").string()},
        isolated);
    // git diff --no-index exits with 1 when the files differ, so only higher values are errors.
    ASSERT_LE(diff.exit_status, 1) << diff.err;
    std::vector<std::string> old_lines = file_lines(old_text);
    std::vector<std::string> new_lines = file_lines(new_text);
    std::vector<PatchLine> lines = parse_diff_lines(diff.out);
    std::string rebuilt;
    std::size_t body_lines = 0;
    for (const PatchLine& line : lines) {
      rebuilt += line.content;
      rebuilt += line_ending_bytes(line.line_ending);
      // A context line stands in both files, so it passes through both blocks and adds two to
      // body_lines.
      if (line.kind == PatchLineKind::Deletion || line.kind == PatchLineKind::Context) {
        ASSERT_TRUE(line.old_line) << round << ": " << line.content;
        ASSERT_GE(*line.old_line, 1u);
        ASSERT_LE(*line.old_line, old_lines.size());
        EXPECT_EQ(file_text(line), old_lines[*line.old_line - 1]) << round << "\n" << diff.out;
        ++body_lines;
      }
      if (line.kind == PatchLineKind::Addition || line.kind == PatchLineKind::Context) {
        ASSERT_TRUE(line.new_line) << round << ": " << line.content;
        ASSERT_GE(*line.new_line, 1u);
        ASSERT_LE(*line.new_line, new_lines.size());
        EXPECT_EQ(file_text(line), new_lines[*line.new_line - 1]) << round << "\n" << diff.out;
        ++body_lines;
      }
    }
    EXPECT_EQ(rebuilt, diff.out);
    // mutated can return the text unchanged, and the diff is then empty.
    if (old_text != new_text) {
      EXPECT_GT(body_lines, 0u) << round;
    }
  }
}

}  // namespace
}  // namespace vellumark
