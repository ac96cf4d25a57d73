/*
 * Tests blame from plain text up to a real repository. The first three tests run no Git: they give
 * hand-written porcelain to parse_line_porcelain, hand-written hunks to removed_line_runs and
 * blame_run, and number pairs to blame_range_is_valid. The LineBlameWork tests then build commits
 * in a temporary repository and blame them, either by an explicit range through
 * query_line_blame_work or by the removed lines of a diff through blame_line_range. On that second
 * path the diff text must first pass through parse_diff_lines, and the revision must be the one on
 * the diff's old side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git_command/verbs/git_blame.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/diff_parser.h"
#include "history/inspection/patch_fixtures.h"

namespace vellumark {
namespace {

using testing::git_ok_printed;
using testing::numbered_lines;

const std::string kBlameIdA(40, 'a');
// Forty hex digits in both cases, so a header with capital digits must be accepted and its id
// returned as written.
const std::string kBlameIdB = "0123456789abcdef0123456789ABCDEF01234567";

// Each key line in `keys` must bring its own line feed, because only the header and the text get
// one here. The tab in front of the text marks it as the blamed line and closes the entry.
std::string entry(const std::string& header, const std::string& keys, const std::string& text) {
  return header + "\n" + keys + "\t" + text + "\n";
}

TEST(LinePorcelain, ReadsEntriesOfTheWantedLines) {
  struct Case {
    std::string name;
    std::string text;
    std::unordered_set<std::uint64_t> wanted;
    std::vector<BlameLine> lines;
  };
  const std::string keys =
      "author Ann Author\nauthor-mail <a@x>\nauthor-time 1700000000\nsummary Fix it\n"
      "filename f\n";
  const std::vector<Case> cases = {
      {"one full entry",
       entry(kBlameIdA + " 3 5 1", keys, "text"),
       {5},
       {{5, 3, kBlameIdA, "Ann Author", 1700000000, "Fix it"}}},
      {"boundary commit loses its carets",
       entry("^^" + kBlameIdB + " 1 1", "author B\nboundary\n", "x"),
       {1},
       {{1, 1, kBlameIdB, "B", 0, ""}}},
      {"unwanted lines are dropped",
       entry(kBlameIdA + " 1 1 2", keys, "a") + entry(kBlameIdA + " 2 2", keys, "b"),
       {2},
       {{2, 2, kBlameIdA, "Ann Author", 1700000000, "Fix it"}}},
      {"times that are no numbers read as 0, signs count",
       entry(kBlameIdA + " 1 1", "author-time -5\n", "a") +
           entry(kBlameIdA + " 2 2", "author-time abc\n", "b"),
       {1, 2},
       {{1, 1, kBlameIdA, "", -5, ""}, {2, 2, kBlameIdA, "", 0, ""}}},
      {"an original line that is no number reads as 0",
       entry(kBlameIdA + " x 7", "summary s\n", "t"),
       {7},
       {{7, 0, kBlameIdA, "", 0, "s"}}},
      {"a line's text shaped like a header is still its text",
       entry(kBlameIdA + " 1 1", "summary s\n", kBlameIdB + " 9 9"),
       {1, 9},
       {{1, 1, kBlameIdA, "", 0, "s"}}},
      {"carriage returns and a last line without a line feed",
       kBlameIdA + " 1 1\r\nsummary s\r\n\tt",
       {1},
       {{1, 1, kBlameIdA, "", 0, "s"}}},
      {"not a header: short id, third word not a number",
       "abc 1 1\n\tx\n" + kBlameIdA + " 1 +\n\tx\n",
       {1},
       {}},
      {"an entry still open at the end is dropped",
       entry(kBlameIdA + " 1 1", "", "a") + kBlameIdA + " 2 2\nsummary s\n",
       {1, 2},
       {{1, 1, kBlameIdA, "", 0, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_line_porcelain(c.text, c.wanted), c.lines) << c.name;
}

TEST(RemovedLineRuns, OneRangePerRunOfRemovedLines) {
  std::vector<PatchLine> lines = parse_diff_lines(
      "@@ -10,3 +10,1 @@\n-a\n-b\n c\n@@ -20,1 +18,0 @@\n-d\n@@ -30,2 +28,2 @@\n-e\n+f\n x\n");
  auto runs = removed_line_runs(lines);
  EXPECT_EQ(runs,
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 11}, {20, 20}, {30, 30}}));
  // Ranges are inclusive, so a single line becomes "20,20". The "--" before the path is what keeps
  // a file named "-f" from being read as an option.
  EXPECT_EQ(
      blame_run("/repo", runs, kBlameIdA, "-f").arguments,
      (std::vector<std::string>{"blame", "--follow", "--line-porcelain", "--no-textconv", "-L",
                                "10,11", "-L", "20,20", "-L", "30,30", kBlameIdA, "--", "-f"}));
  // A hunk that only adds has no old lines to blame.
  EXPECT_TRUE(removed_line_runs(parse_diff_lines("@@ -0,0 +1 @@\n+a\n")).empty());
}

TEST(BlameLineRange, RangeRule) {
  struct Case {
    std::uint64_t start;
    std::uint64_t end;
    bool valid;
  };
  // A valid range starts at 1 or later, does not end before it starts, and spans at most 2001
  // lines: 1 to 2001 and 7 to 2007 both differ by 2000 and pass, 1 to 2002 differs by 2001 and
  // fails.
  const std::vector<Case> cases = {{0, 5, false},    {5, 4, false},   {1, 1, true}, {1, 2001, true},
                                   {1, 2002, false}, {7, 2007, true}, {0, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(blame_range_is_valid(c.start, c.end), c.valid) << c.start << "," << c.end;
}

class LineBlameWork : public testing::PatchRepositoryTest {
 protected:
  Result<LineBlameResult> blame(const std::string& path, const std::string& revision,
                                const std::string& file, std::uint64_t start, std::uint64_t end) {
    // The fixed generation 42 has to come back unchanged in the result.
    return query_line_blame_work(CallContext(path), {revision, file, start, end, 42});
  }
};

TEST_F(LineBlameWork, RangesOutsideTheRuleFailBeforeAnythingRuns) {
  // The directory does not exist, so the range error can only appear if the range is checked
  // before the repository is touched.
  std::string missing = (root_.path() / "nowhere").string();
  for (auto [start, end] :
       std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {5, 4}, {1, 2002}}) {
    auto result = blame(missing, "HEAD", "f", start, end);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Git failed: invalid blame line range");
  }
  // The widest valid range gets past that check and fails for another reason, which shows that the
  // limit itself is still accepted.
  auto accepted = blame(missing, "HEAD", "f", 1, 2001);
  ASSERT_FALSE(accepted);
  EXPECT_NE(accepted.error().text(), "Git failed: invalid blame line range");
}

TEST_F(LineBlameWork, BlamesEveryLineOfTheRangeAtTheResolvedCommit) {
  write("-big.txt", numbered_lines(1, 2001));
  std::string first = commit("first");
  std::string edited = numbered_lines(1, 2001);
  edited.replace(edited.find("line 2000\n"), 10, "changed\n");
  write("-big.txt", edited);
  std::string second = commit("second");

  auto result = blame(repo_.string(), "HEAD", "-big.txt", 1, 2001);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->revision, second);
  EXPECT_EQ(result->path, "-big.txt");
  EXPECT_EQ(result->generation, 42u);
  ASSERT_EQ(result->lines.size(), 2001u);
  EXPECT_EQ(result->lines[0].commit, first);
  EXPECT_EQ(result->lines[1999].commit, second);
  EXPECT_EQ(result->lines[1999].subject, "second");
  EXPECT_EQ(result->lines[2000].line, 2001u);

  // The range obeys the rule but starts past the end of the file, so the failure carries Git's own
  // message.
  auto past_end = blame(repo_.string(), "HEAD", "-big.txt", 2005, 2010);
  ASSERT_FALSE(past_end);
  EXPECT_EQ(past_end.error().text(), "Git failed: fatal: file -big.txt has only 2001 lines");

  auto option = blame(repo_.string(), "--since=1", "-big.txt", 1, 2);
  ASSERT_FALSE(option);
  // The explicit length 10 keeps the NUL and the x in the string; without it the path would end at
  // "-big.txt" and be valid.
  auto cut = blame(repo_.string(), "HEAD", std::string("-big.txt\0x", 10), 1, 2);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().text(), "Git failed: file path contains a NUL byte");
}

TEST_F(LineBlameWork, UserConfigurationDoesNotChangeTheBlame) {
  write("notes.txt", "alpha\nbeta\n");
  std::string first = commit("first");
  // Each setting could alter what blame prints: converted text, colour codes, signature lines,
  // mail addresses in place of names, or relative dates. They add up, so the one blame below runs
  // under all six.
  for (std::vector<std::string> setting :
       std::vector<std::vector<std::string>>{{"diff.shout.textconv", "tr a-z A-Z"},
                                             {"color.ui", "always"},
                                             {"color.blame.highlightRecent", "red"},
                                             {"log.showSignature", "true"},
                                             {"blame.showEmail", "true"},
                                             {"blame.date", "relative"}}) {
    git_ok_printed(repo_, {"config", setting[0], setting[1]});
  }
  // Ties the text file to the "shout" driver; without this line the textconv setting would apply
  // to no file.
  testing::write_file(repo_ / ".git" / "info" / "attributes", "*.txt diff=shout\n");
  auto result = blame(repo_.string(), first, "notes.txt", 1, 2);
  ASSERT_TRUE(result) << result.error().text();
  ASSERT_EQ(result->lines.size(), 2u);
  EXPECT_EQ(result->lines[1], (BlameLine{2, 2, first, "Fixture Author", 1704164645, "first"}));
}

TEST_F(LineBlameWork, RemovedLinesAreBlamedRunByRun) {
  write("f.txt", numbered_lines(1, 30));
  std::string first = commit("first");
  std::string middle = numbered_lines(1, 30);
  middle.replace(middle.find("line 20\n"), 8, "twenty\n");
  write("f.txt", middle);
  std::string second = commit("second");
  std::string last = middle;
  last.replace(last.find("line 10\n"), 8, "");
  last.replace(last.find("twenty\n"), 7, "");
  write("f.txt", last);
  commit("third");

  // Twenty context lines put both deletions into one hunk, so the runs at 10 and 20 are separated
  // by context and not by a hunk header.
  std::string diff = git_ok_printed(repo_, {"diff", "--unified=20", second, "HEAD", "--", "f.txt"});
  std::vector<PatchLine> lines = parse_diff_lines(diff);
  std::vector<BlameLine> blamed = blame_line_range(repo_, second, "f.txt", lines);
  ASSERT_EQ(blamed.size(), 2u);
  EXPECT_EQ(blamed[0].line, 10u);
  EXPECT_EQ(blamed[0].commit, first);
  EXPECT_EQ(blamed[1].line, 20u);
  EXPECT_EQ(blamed[1].commit, second);

  // With no revision, an id that names no object, or no removed lines, the answer is an empty list
  // and not an error.
  EXPECT_TRUE(blame_line_range(repo_, std::nullopt, "f.txt", lines).empty());
  EXPECT_TRUE(blame_line_range(repo_, std::string(40, 'f'), "f.txt", lines).empty());
  EXPECT_TRUE(
      blame_line_range(repo_, second, "f.txt", parse_diff_lines("@@ -0,0 +1 @@\n+a\n")).empty());
}

}  // namespace
}  // namespace vellumark
