/*
 * Tests how two NUL-separated Git listings become one list of changed files. The raw listing
 * yields records with paths, status and modes, in listing order; the numstat listing yields line
 * counts keyed by the new path. collect_changed_file_map then joins the two by path, taking order
 * and modes from the records. Malformed listings must fail with an exact text, so the order in
 * which fields are checked matters too.
 */
#include "history/inspection/changed_file_parsing.h"

#include <gtest/gtest.h>

namespace vellumark {
namespace {

using namespace std::string_literals;

TEST(RawChangeListing, ReadsPlainRenameAndCopyEntries) {
  // The s suffix keeps the embedded NULs, which would otherwise end the string at the first one. R
  // and C entries carry two paths, old before new, while the record stores the new path first and
  // the old one last.
  std::string raw =
      ":100644 100644 aaa bbb M\0dir/file.txt\0"
      ":000000 100755 000 ccc A\0new tool\0"
      ":100644 100644 ddd ddd R100\0old name\0new name\0"
      ":100644 100644 eee fff C075\0source\0copy\0"
      ":160000 160000 ggg hhh M\0module\0"s;
  auto records = parse_changed_file_records(raw);
  ASSERT_TRUE(records) << records.error().text();
  ASSERT_EQ(records->size(), 5u);
  EXPECT_EQ((*records)[0], (RawChangeRecord{"dir/file.txt", "M", "100644", "100644", {}}));
  EXPECT_EQ((*records)[1], (RawChangeRecord{"new tool", "A", "000000", "100755", {}}));
  EXPECT_EQ((*records)[2], (RawChangeRecord{"new name", "R100", "100644", "100644", "old name"}));
  EXPECT_EQ((*records)[3], (RawChangeRecord{"copy", "C075", "100644", "100644", "source"}));
  EXPECT_TRUE(parse_changed_file_records("").value().empty());
}

TEST(RawChangeListing, MalformedListingsFailWithTheirText) {
  // A record needs the leading colon and exactly five fields before its path, and a rename needs
  // two paths.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"100644 100644 a b M\0f\0"s, "unexpected changed-file output"},
      {":100644 100644 a M\0f\0"s, "unexpected changed-file output"},
      {":100644 100644 a b M extra\0f\0"s, "unexpected changed-file output"},
      {":100644 100644 a b M\0"s, "missing changed-file path"},
      {":100644 100644 a b R100\0only-old\0"s, "missing changed-file path"},
      {":::: 100644 a b M\0f\0"s, ""},
  };
  for (const auto& [raw, text] : cases) {
    auto records = parse_changed_file_records(raw);
    // An empty text marks the listing that must parse: the surplus colons give an empty old mode,
    // not an error.
    if (text.empty()) {
      ASSERT_TRUE(records) << raw;
      EXPECT_EQ((*records)[0].old_mode, "");
      continue;
    }
    ASSERT_FALSE(records) << raw;
    EXPECT_EQ(records.error().payload(), text) << raw;
  }
}

TEST(NumstatListing, ReadsCountsBinaryAndRenames) {
  // A rename leaves the path after the second tab empty and puts the old and new names in the next
  // two NUL-ended fields. "+2" reads as 2, and a pair of dashes gives counts without values.
  std::string numstat = "3\t1\tdir/file.txt\0-\t-\timage.png\0+2\t0\t\0old name\0new name\0"s;
  auto statistics = parse_diff_numstat_records(numstat);
  ASSERT_TRUE(statistics) << statistics.error().text();
  EXPECT_EQ(statistics->at("dir/file.txt"), (DiffLineCounts{3, 1}));
  EXPECT_EQ(statistics->at("image.png"), (DiffLineCounts{}));
  EXPECT_EQ(statistics->at("new name"), (DiffLineCounts{2, 0}));
  EXPECT_FALSE(statistics->contains("old name"));
  // An octal escape takes at most three digits, so \0002 is a NUL followed by the digit 2. The
  // path f is listed twice and the second pair of counts stays.
  auto later_wins = parse_diff_numstat_records("1\t1\tf\0002\t2\tf\0"s);
  EXPECT_EQ(later_wins.value().at("f"), (DiffLineCounts{2, 2}));
}

TEST(NumstatListing, MalformedStatisticsFailInReadingOrder) {
  // The first number is read before the missing fields are noticed: "x" is invalid, whereas "3" is
  // valid but incomplete. 18446744073709551616 is one more than 64 unsigned bits can hold.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x\0"s, "invalid diff statistics output"},
      {"3\0"s, "unexpected diff statistics output"},
      {"3\t1\0"s, "unexpected diff statistics output"},
      {"3\tx\0"s, "invalid diff statistics output"},
      {"\t1\tf\0"s, "invalid diff statistics output"},
      {"18446744073709551616\t1\tf\0"s, "invalid diff statistics output"},
      {"-1\t1\tf\0"s, "invalid diff statistics output"},
      {"1\t1\t\0old\0"s, "missing changed-file path"},
  };
  for (const auto& [numstat, text] : cases) {
    auto statistics = parse_diff_numstat_records(numstat);
    ASSERT_FALSE(statistics) << numstat;
    EXPECT_EQ(statistics.error().payload(), text) << numstat;
  }
}

TEST(ChangedFileMerge, CountsModesAndFlagsFollowTheListings) {
  std::vector<RawChangeRecord> records = {
      {"text", "M", "100644", "100755", {}},
      {"image.png", "A", "000000", "100644", {}},
      {"module", "M", "160000", "160000", {}},
      {"unlisted", "D", "100644", "000000", {}},
  };
  // Counts of 0 and 0 mean a text file without line changes, and empty counts mean a binary file.
  // "unlisted" has no entry at all, so its counts stay empty without marking it as binary.
  DiffStatisticsMap statistics = {{"text", {0, 0}}, {"image.png", {}}, {"module", {1, 1}}};
  std::vector<ChangedFile> files = collect_changed_file_map(records, statistics);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], (ChangedFile{"text", {}, "M", 0, 0, false, false, "100644", "100755", true}));
  EXPECT_EQ(files[1],
            (ChangedFile{"image.png", {}, "A", {}, {}, true, false, "000000", "100644", true}));
  // Mode 160000 marks a submodule; it is equal on both sides, so the mode counts as unchanged.
  EXPECT_TRUE(files[2].submodule);
  EXPECT_FALSE(files[2].mode_changed);
  EXPECT_EQ(files[3],
            (ChangedFile{"unlisted", {}, "D", {}, {}, false, false, "100644", "000000", true}));
}

}  // namespace
}  // namespace vellumark
