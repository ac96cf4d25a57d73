/*
 * Checks how file text is cut into lines, both as strings that keep their terminators and as
 * context patch lines, and that bytes which are not UTF-8 make both functions fail with the same
 * message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "working_tree/patch/file_lines.h"

namespace vellumark {
namespace {

TEST(SplitFileLines, KeepsEachLinesOwnTerminatorSoTheyJoinBack) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Only \n ends a line: "a\rb\r" stays one piece, and "x\r\r\n\n" gives "x\r\r\n" and "\n". Empty
  // text gives no lines at all, not one empty line.
  const std::vector<Case> cases = {
      {"", {}},
      {"\n", {"\n"}},
      {"a", {"a"}},
      {"a\nb", {"a\n", "b"}},
      {"a\r\nb\n", {"a\r\n", "b\n"}},
      {"a\rb\r", {"a\rb\r"}},
      {"x\r\r\n\n", {"x\r\r\n", "\n"}},
      {"caf\u00e9\n\u00e9t\u00e9", {"caf\u00e9\n", "\u00e9t\u00e9"}},
  };
  for (const Case& c : cases) {
    Result<std::vector<std::string>> lines = split_file_lines(c.bytes);
    ASSERT_TRUE(lines) << c.bytes;
    EXPECT_EQ(*lines, c.lines) << c.bytes;
    std::string joined;
    for (const std::string& line : *lines) joined += line;
    EXPECT_EQ(joined, c.bytes);
  }
}

TEST(SplitFileLines, RefusesTextThatIsNotUtf8) {
  for (std::string bytes : {"caf\xe9\n", "\xff", "ok\n\xc3"}) {
    EXPECT_EQ(split_file_lines(bytes).error().payload(), "line actions require UTF-8 text files");
    EXPECT_EQ(file_bytes_to_context_lines(bytes).error().payload(),
              "line actions require UTF-8 text files");
  }
}

TEST(FileBytesToContextLines, NumbersEveryLineTheSameOnBothSides) {
  Result<std::vector<PatchLine>> lines = file_bytes_to_context_lines("a\r\n\nlast\r");
  ASSERT_TRUE(lines);
  // The \r of "a\r\n" moves into the ending CrLf, while the lone \r after "last" has no \n behind
  // it and stays in the content.
  const std::vector<PatchLine> expected = {
      {PatchLineKind::Context, " a", 1, 1, LineEnding::CrLf},
      {PatchLineKind::Context, " ", 2, 2, LineEnding::Lf},
      {PatchLineKind::Context, " last\r", 3, 3, LineEnding::None},
  };
  EXPECT_EQ(*lines, expected);
}

}  // namespace
}  // namespace vellumark
