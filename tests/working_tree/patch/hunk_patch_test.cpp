/*
 * Pins down how a hunk is identified and how it is cut out of a diff. Fingerprints are compared
 * with a JSON table of lines, positions and expected texts, whose kind and ending names are turned
 * back into enum values through the name functions under use. Extraction is checked on raw diff
 * strings, where a result must equal the file header followed by the chosen hunk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/build_paths.h"
#include "working_tree/patch/hunk_patch.h"

namespace vellumark {
namespace {

using namespace std::string_literals;

nlohmann::json vectors() {
  std::ifstream file(testing::source_folder() /
                     "tests/working_tree/patch/hunk_fingerprint_vectors.json");
  // A file that could not be opened reads as empty input, on which parse throws, so a missing
  // table fails the test.
  return nlohmann::json::parse(file);
}

// Finds the kind by comparing names, so a name the table and patch_line_kind_name do not share
// shows up here. ADD_FAILURE does not leave the function, which is why a value is still returned
// after it.
PatchLineKind kind_named(const std::string& name) {
  for (PatchLineKind kind :
       {PatchLineKind::Metadata, PatchLineKind::Hunk, PatchLineKind::Context,
        PatchLineKind::Addition, PatchLineKind::Deletion, PatchLineKind::NoNewline}) {
    if (patch_line_kind_name(kind) == name) return kind;
  }
  ADD_FAILURE() << "unknown kind " << name;
  return PatchLineKind::Metadata;
}

LineEnding ending_named(const std::string& name) {
  for (LineEnding ending : {LineEnding::Lf, LineEnding::CrLf, LineEnding::None}) {
    if (line_ending_name(ending) == name) return ending;
  }
  ADD_FAILURE() << "unknown line ending " << name;
  return LineEnding::Lf;
}

// The table the interface's fingerprint is tested on gives the same texts here.
TEST(HunkFingerprint, MatchesTheSharedVectors) {
  nlohmann::json table = vectors();
  // Without rows the loop below would pass having checked nothing. A missing "hunks" key counts as
  // empty too, because operator[] inserts null for it.
  ASSERT_FALSE(table["hunks"].empty());
  for (const nlohmann::json& row : table["base36"]) {
    EXPECT_EQ(base36_text(row["value"].get<std::uint32_t>()), row["text"].get<std::string>());
  }
  for (const nlohmann::json& row : table["hunks"]) {
    std::vector<PatchLine> lines;
    for (const nlohmann::json& line : row["lines"]) {
      PatchLine& parsed = lines.emplace_back();
      parsed.kind = kind_named(line["kind"]);
      parsed.content = line["content"];
      parsed.line_ending = ending_named(line["lineEnding"]);
    }
    Result<std::string> fingerprint = hunk_fingerprint(lines, row["position"].get<std::size_t>());
    ASSERT_TRUE(fingerprint) << row["name"];
    EXPECT_EQ(*fingerprint, row["fingerprint"].get<std::string>()) << row["name"];
  }
  // The s suffix keeps the \0 separators in the string; a plain literal would end at the first
  // one.
  EXPECT_EQ(fnv1a_32("@@ -1 +1 @@\ndeletion\0-a\0lf\naddition\0+b\0lf"s), 3583881054u);
}

TEST(HunkFingerprint, APositionPastTheLastHunkIsNoLongerAvailable) {
  std::vector<PatchLine> lines = parse_diff_lines("@@ -1 +1 @@\n-a\n+b\n");
  EXPECT_TRUE(hunk_fingerprint(lines, 0));
  for (std::size_t position : {1u, 7u}) {
    EXPECT_EQ(hunk_fingerprint(lines, position).error().payload(),
              "selected hunk is no longer available");
  }
  EXPECT_EQ(hunk_fingerprint({}, 0).error().payload(), "selected hunk is no longer available");
}

TEST(SingleHunkPatch, KeepsTheHeaderAndOneHunkByteForByte) {
  const std::string header = "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n";
  const std::string first = "@@ -1,2 +1,2 @@\n x\r\n-y\n+z\n";
  const std::string second = "@@ -9 +9 @@ tail\n-old\n+new\n\\ No newline at end of file\n";
  const std::string diff = header + first + second;
  // Starts are byte offsets of the "@@ " lines, so the first equals the header's length.
  EXPECT_EQ(find_hunk_starts(diff),
            (std::vector<std::size_t>{header.size(), header.size() + first.size()}));
  EXPECT_EQ(*extract_single_hunk_patch(diff, 0), header + first);
  EXPECT_EQ(*extract_single_hunk_patch(diff, 1), header + second);
  EXPECT_EQ(extract_single_hunk_patch(diff, 2).error().payload(), "selected hunk no longer exists");
  // "@@" alone or without its space starts no hunk.
  const std::string binary = "diff --git a/b b/b\nBinary files a/b and b/b differ\n@@\n@@x\n";
  EXPECT_EQ(extract_single_hunk_patch(binary, 0).error().payload(),
            "selected file has no textual hunks");
}

}  // namespace
}  // namespace vellumark
