/*
 * Runs edits on small files held as lists of lines and compares the joined text, or the error's
 * wording when an edit is refused. Each element keeps its own terminator, and positions count from
 * 1. The edits change the list they are given, so the same list is joined afterwards to see the
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "working_tree/patch/file_line_edits.h"
#include "working_tree/patch/patch_line_steps.h"

namespace vellumark {
namespace {

// The lines come by reference because the edit runs in the same call's arguments: a copy could be
// taken before the edit had changed them.
std::string outcome(const Result<void>& result, const FileLines& lines) {
  if (!result) return result.error().payload();
  return join_file_lines(lines);
}

TEST(FileLineEdits, MovesPutTheLineAtTheTargetsNewPlace) {
  struct Row {
    std::uint64_t source;
    std::uint64_t target;
    bool after;
    const char* result;
  };
  for (const Row& row : std::vector<Row>{{2, 4, true, "1\n3\n4\n2\n5\n"},
                                         {2, 4, false, "1\n3\n2\n4\n5\n"},
                                         {4, 2, false, "1\n4\n2\n3\n5\n"},
                                         {4, 2, true, "1\n2\n4\n3\n5\n"},
                                         {3, 3, true, "1\n2\n3\n4\n5\n"},
                                         {1, 5, true, "2\n3\n4\n5\n1\n"}}) {
    FileLines lines = {"1\n", "2\n", "3\n", "4\n", "5\n"};
    EXPECT_EQ(outcome(move_file_line(lines, row.source, row.target, row.after), lines), row.result)
        << row.source << " to " << row.target;
  }
}

// A last line without a terminator never runs into another line.
TEST(FileLineEdits, AnUnterminatedLastLineStaysALineOfItsOwn) {
  FileLines moved_up = {"a\r\n", "b\r\n", "c"};
  EXPECT_EQ(outcome(move_file_line(moved_up, 3, 1, false), moved_up), "c\r\na\r\nb\r\n");
  FileLines moved_after = {"a\n", "b\n", "c"};
  // Here "c" gains a terminator without moving, because "a" now follows it.
  EXPECT_EQ(outcome(move_file_line(moved_after, 1, 3, true), moved_after), "b\nc\na\n");
  FileLines split = {"a\r\n", "bc"};
  EXPECT_EQ(outcome(split_file_line(split, 2, "b", "c"), split), "a\r\nb\r\nc");
  FileLines merged = {"a\n", "b\n", "c"};
  EXPECT_EQ(outcome(merge_file_line_with_next(merged, 2, "bc"), merged), "a\nbc\n");
  FileLines previous = {"a\r\n", "b\n"};
  EXPECT_EQ(outcome(merge_file_line_with_previous(previous, 2, "ab"), previous), "ab\n");
}

TEST(FileLineEdits, PositionsAreCheckedInOrder) {
  FileLines lines = {"a\n", "b\n"};
  FileLines none;
  EXPECT_EQ(outcome(replace_file_line(lines, 0, "x"), lines), "selected line has no file position");
  EXPECT_EQ(outcome(replace_file_line(lines, 3, "x"), lines), "selected line is outside the file");
  EXPECT_EQ(outcome(split_file_line(lines, std::nullopt, "x", "y"), lines),
            "selected line has no file position");
  EXPECT_EQ(outcome(merge_file_line_with_next(lines, 2, "x"), lines),
            "the last line cannot be merged with a next line");
  // The list is empty, yet the answer is about the first line: that check comes before the one for
  // the range.
  EXPECT_EQ(outcome(merge_file_line_with_previous(none, 1, "x"), none),
            "the first line cannot be merged with a previous line");
  EXPECT_EQ(outcome(merge_file_line_with_previous(lines, 3, "x"), lines),
            "selected line is outside the file");
  EXPECT_EQ(outcome(move_file_line(lines, 1, 0, true), lines), "target line has no file position");
  EXPECT_EQ(outcome(move_file_line(lines, 1, 9, true), lines), "selected line is outside the file");
  // The refused edits above must have left the list as it was.
  EXPECT_EQ(join_file_lines(lines), "a\nb\n");
}

}  // namespace
}  // namespace vellumark
