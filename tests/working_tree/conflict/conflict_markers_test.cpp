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

std::string answer(const Result<bool>& result) {
  if (!result) return result.error().text();
  return *result ? "regions" : "none";
}

TEST(ConflictMarkers, AMissingFileHoldsNoRegion) {
  testing::TempDir root;
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "gone.txt")), "none");
  testing::write_file(root / "half.txt", "<<<<<<< HEAD\na\n=======\nb\n");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "half.txt")), "none");
  testing::write_file(root / "full.txt", "\xff<\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> x\n");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "full.txt")), "regions");
  std::filesystem::create_directory(root / "folder");
  EXPECT_EQ(answer(read_conflicted_file(root.path(), "folder")),
            "Git failed: Is a directory (os error 21)");
}

}  // namespace
}  // namespace vellumark
