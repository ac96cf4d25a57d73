/*
 * Checks how conflict markers in a text are recognised, counted and split into labelled regions.
 * The tables and texts fix which lines count as markers, what becomes of incomplete regions, how
 * labels are replaced by branch names, and how the marker size changes all of this. Reading from
 * disk is covered for missing, unfinished and unreadable targets.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "working_tree/conflict/conflict_markers.h"

namespace vellumark {
namespace {

TEST(ConflictMarkers, CompleteRegionsAreCounted) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t regions;
  };
  // A start marker is exactly seven characters at the start of the line followed by a space, while
  // a separator may be longer. Only a region with start, separator and end counts. A second start
  // before the separator opens no region of its own, so the "lonely" text gives 1, and an
  // unfinished region does not undo those completed before it.
  for (const Row& row : std::vector<Row>{
           {"empty", "", 0},
           {"plain", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> side\n", 1},
           {"diff3", "<<<<<<< HEAD\na\n||||||| base\no\n=======\nb\n>>>>>>> side\n", 1},
           {"crlf", "<<<<<<< HEAD\r\na\r\n=======\r\nb\r\n>>>>>>> side\r\n", 1},
           {"no end line feed", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> side", 1},
           {"two", "<<<<<<< a\n=======\n>>>>>>> b\nx\n<<<<<<< c\n=======\n>>>>>>> d\n", 2},
           {"seven without a space", "<<<<<<<\na\n=======\nb\n>>>>>>> side\n", 0},
           {"eight", "<<<<<<<< HEAD\na\n=======\nb\n>>>>>>> side\n", 0},
           {"long separator", "<<<<<<< HEAD\na\n==========\nb\n>>>>>>> side\n", 1},
           {"indented", " <<<<<<< HEAD\na\n=======\nb\n>>>>>>> side\n", 0},
           {"no separator, later region",
            "<<<<<<< lonely\nx\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> side\n", 1},
           {"missing end", "<<<<<<< HEAD\na\n=======\nb\n", 0},
           {"missing end after one", "<<<<<<< a\n=======\n>>>>>>> b\n<<<<<<< HEAD\na\n=======\nb\n",
            1},
           {"nested start is content", "<<<<<<< a\n<<<<<<< b\n=======\n>>>>>>> c\n", 1},
       }) {
    EXPECT_EQ(count_conflict_regions(row.text), row.regions) << row.name;
  }
}

// Folds the error and both answers into one text, so that a failed read shows its message in the
// comparison.
std::string answer(const Result<bool>& result) {
  if (!result) return result.error().text();
  return *result ? "regions" : "none";
}

TEST(ConflictMarkers, AMissingFileHoldsNoRegion) {
  testing::TempDir root;
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "gone.txt")), "none");
  testing::write_file(root / "half.txt", "<<<<<<< HEAD\na\n=======\nb\n");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "half.txt")), "none");
  // The first line starts with a byte that is not valid UTF-8; the region after it must still be
  // found.
  testing::write_file(root / "full.txt", "\xff<\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> x\n");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "full.txt")), "regions");
  // A folder does exist, so unlike a missing file it is an error and not "none".
  std::filesystem::create_directory(root / "folder");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "folder")),
            "Git failed: Is a directory (os error 21)");
}

TEST(ConflictMarkers, RegionsCarryTheirSectionsAndTheNamesOfTheirSides) {
  // The table is keyed by full ids while the markers carry seven characters, so a label is matched
  // as the beginning of an id: 0123456 becomes "topic".
  ConflictLabelTable labels = {{"0123456789abcdef0123456789abcdef01234567", "topic"},
                               {"fedcba9876543210fedcba9876543210fedcba98", "origin/topic"}};
  ConflictMarkerNames names{"main", &labels};
  const std::string text =
      "x\n<<<<<<< HEAD\r\nours\r\n||||||| 1234567\r\nbase\r\n=======\r\ntheirs\r\n"
      ">>>>>>> 0123456\r\n<<<<<<<\t\n=======\n>>>>>>> \n<<<<<<< 0123456 subject\na\n=======\n"
      ">>>>>>> fedcba9\n";
  std::vector<ConflictRegion> regions = parse_conflict_markers(text, names);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0], (ConflictRegion{0, 2, 8, "main", "1234567", "topic", "ours\r\n", "base\r\n",
                                        "theirs\r\n"}));
  // A tab after the seven characters is no start marker; labels with more than an id are kept.
  EXPECT_EQ(regions[1].current_label, "0123456 subject");
  EXPECT_EQ(regions[1].incoming_label, "origin/topic");
  EXPECT_EQ(regions[1].start_line, 12u);

  // With no names given, HEAD and an empty end label fall back to general wording.
  std::vector<ConflictRegion> unnamed =
      parse_conflict_markers("<<<<<<< HEAD\na\n=======\nb\n>>>>>>> \n");
  ASSERT_EQ(unnamed.size(), 1u);
  EXPECT_EQ(unnamed[0].current_label, "Current branch");
  EXPECT_EQ(unnamed[0].incoming_label, "Incoming branch");
}

// A larger marker size makes those markers the file's, and the usual ones plain text.
TEST(ConflictMarkers, TheMarkerSizeDecidesWhichLinesAreMarkers) {
  const std::string ten = "<<<<<<<<<< ours\na\n==========\nb\n>>>>>>>>>> theirs\n";
  const std::string seven = "<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs\n";
  EXPECT_EQ(count_conflict_regions(ten), 0u);
  EXPECT_EQ(count_conflict_regions(ten, 10), 1u);
  EXPECT_EQ(count_conflict_regions(seven, 10), 0u);
  // The label starts after all ten marker characters and the space, so none of the marker is left
  // in it.
  EXPECT_EQ(parse_conflict_markers(ten, {}, 10)[0].incoming_label, "theirs");
}

}  // namespace
}  // namespace vellumark
