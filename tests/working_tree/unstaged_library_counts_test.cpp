/*
 * Compares the unstaged line counts made in process with those of git's own numstat. Each table
 * row commits f.txt, rewrites it, takes the path and index object from the status and asks for the
 * counts. The row says only whether the file is counted here or left to git; the expected numbers
 * come from numstat, so a new row needs no figures. A separate test does the same with an index
 * that holds no file sizes.
 */
#include "working_tree/unstaged_library_counts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok_printed;
using testing::write_file;

struct CountCase {
  const char* name;
  std::string committed;
  // Must differ from the committed text, since the test expects exactly one status record.
  std::string changed;
  std::string attributes;           // the top ".gitattributes", committed
  std::vector<std::string> config;  // "key=value" settings of the repository
  bool counted_here;                // else left to git
};

// GoogleTest finds this through the argument's namespace, so it must stay beside CountCase.
// Failures then show the row's name instead of the bytes of the object.
void PrintTo(const CountCase& row, std::ostream* out) { *out << row.name; }

// Past the size from which the index blob is proven part of the file by its hash rather than
// read: about 100 KiB of numbered lines.
std::string large_text() {
  std::string text;
  for (int line = 1; line <= 8'000; ++line) text += "line number " + std::to_string(line) + "\n";
  return text;
}

std::string edited_inside(std::string text) {
  // The searched line is 17 characters with its line feed: 12 for "line number ", 4 digits and 1.
  // Two lines take its place, so the edit amounts to one deletion and two additions.
  text.replace(text.find("line number 4000\n"), 17, "line 4000 edited\nand one more\n");
  return text;
}

// Local statics are built in order on the first call, so the table can rely on the large texts
// whatever the order in which other globals are set up.
const std::vector<CountCase>& cases() {
  static const std::string large = large_text();
  static const std::string large_open = large.substr(0, large.size() - 1);
  // Binary files are counted here too: their answer is present but holds no numbers, as numstat
  // prints "-" for them. Left to git are rows whose attributes or settings convert the content or
  // choose another way to diff, such as a filter, ident, core.autocrlf or diff.algorithm. Texts
  // with a NUL give their length, since the string would otherwise end at that byte.
  static const std::vector<CountCase> table = {
      {"a large file with lines appended", large, large + "x\ny\n", "", {}, true},
      {"a large file with lines added at the start", large, "x\ny\n" + large, "", {}, true},
      {"a large file with a line edited inside", large, edited_inside(large), "", {}, true},
      {"a large file without a last line feed appended to",
       large_open,
       large_open + "z\n",
       "",
       {},
       true},
      {"a large file with its last line removed",
       large,
       large.substr(0, large.rfind('\n', large.size() - 2) + 1),
       "",
       {},
       true},
      {"lines changed added and removed", "a\nb\nc\nd\n", "a\nB\nc\ne\nf\n", "", {}, true},
      {"no final line feed on either side", "a\nb", "a\nb\nc", "", {}, true},
      {"from empty", "", "x\ny\n", "", {}, true},
      {"to empty", "x\ny\n", "", "", {}, true},
      {"lines appended", "a\nb\n", "a\nb\nc\nd\n", "", {}, true},
      {"a line without a line feed appended", "a\n", "a\nb", "", {}, true},
      {"appended to a last line without a line feed", "a\nb", "a\nbc\nd\n", "", {}, true},
      {"lines inserted in the middle", "a\nb\nc\n", "a\nb\nx\ny\nc\n", "", {}, true},
      {"lines added at the start", "c\nd\n", "a\nb\nc\nd\n", "", {}, true},
      {"lines added at both ends", "b\n", "a\nb\nc\n", "", {}, true},
      {"the old lines repeated after themselves", "a\nb\n", "a\nb\na\nb\n", "", {}, true},
      {"lines added to a file without a last line feed", "a\nb", "x\na\nb", "", {}, true},
      {"a NUL byte appended", "a\n", std::string("a\n\0\n", 4), "", {}, true},
      {"set diff counts an appended NUL as text",
       "a\n",
       std::string("a\nb\0\n", 5),
       "f.txt diff\n",
       {},
       true},
      {"lines removed from the middle", "a\nb\nc\nd\n", "a\nd\n", "", {}, true},
      {"a repeated line removed", "a\na\na\n", "a\na\n", "", {}, true},
      {"a line feed added to the last line", "a\nb", "a\nb\n", "", {}, true},
      {"carriage returns and no attributes", "a\r\nb\r\n", "a\r\nc\r\nd\r\n", "", {}, true},
      {"text attribute on a file without carriage returns",
       "a\n",
       "a\nb\n",
       "f.txt text\n",
       {},
       true},
      {"eol attribute on a file with carriage returns",
       "a\n",
       "a\r\nb\r\n",
       "f.txt eol=crlf\n",
       {},
       false},
      {"a NUL byte is binary", "a\nb\n", std::string("a\0b\n", 4), "", {}, true},
      {"unset diff is binary", "a\n", "a\nb\n", "f.txt -diff\n", {}, true},
      {"set diff counts a NUL as text",
       "a\n",
       std::string("a\nb\0\n", 5),
       "f.txt diff\n",
       {},
       true},
      {"a driver without settings", "a\n", "b\n", "f.txt diff=cpp\n", {}, true},
      {"a driver with its own binary setting",
       "a\n",
       "b\n",
       "f.txt diff=bin\n",
       {"diff.bin.binary=true"},
       false},
      {"a filter", "a\n", "b\n", "f.txt filter=keep\n", {}, false},
      {"an ident attribute", "a\n", "$Id$\n", "f.txt ident\n", {}, false},
      {"line endings converted by the configuration",
       "a\n",
       "a\nb\n",
       "",
       {"core.autocrlf=true"},
       false},
      {"a diff algorithm of its own",
       "a\nb\nc\n",
       "c\nb\na\n",
       "",
       {"diff.algorithm=patience"},
       false},
  };
  return table;
}

class UnstagedLibraryCounts : public ::testing::TestWithParam<CountCase> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(UnstagedLibraryCounts, CountAsGitsNumstatOrLeaveTheFileToGit) {
  const CountCase& row = GetParam();
  std::vector<std::pair<std::string, std::string>> files = {{"f.txt", row.committed}};
  // Committed with f.txt, so that it does not show up as an untracked record of its own.
  if (!row.attributes.empty()) files.emplace_back(".gitattributes", row.attributes);
  fs::path repo = committed_repository(root_.path(), files);
  // Set after the commit, so the settings cannot affect how the base was stored. The first "="
  // splits key from value: "diff.bin.binary=true" sets diff.bin.binary to true.
  for (const std::string& setting : row.config) {
    const std::size_t equals = setting.find('=');
    git_ok_printed(repo, {"config", setting.substr(0, equals), setting.substr(equals + 1)});
  }
  write_file(repo / "f.txt", row.changed);

  auto status = read_cli_status_read(repo);
  ASSERT_TRUE(status) << status.error().text();
  // The record is taken with front() below, which is undefined on an empty list.
  ASSERT_EQ(status->records.size(), 1U);
  const StatusRecord& record = status->records.front();
  // The object id names the index's blob, the old side of the comparison.
  const std::vector<UnstagedCountRequest> requests = {{record.path, record.index_object}};
  std::vector<std::optional<UnstagedCounts>> answers =
      count_unstaged_in_process(repo, repo, requests);
  ASSERT_EQ(answers.size(), 1U);
  // Holds in both directions: counting a file that should be left to git fails the row just as
  // declining one that should be counted does.
  ASSERT_EQ(answers.front().has_value(), row.counted_here);
  if (!row.counted_here) return;

  auto numstat = read_numstat_counts(repo, false);
  ASSERT_TRUE(numstat) << numstat.error().text();
  // Checked first because at() throws when git lists no such path.
  ASSERT_TRUE(numstat->contains("f.txt"));
  EXPECT_EQ(*answers.front(), numstat->at("f.txt"));
}

// The index's recorded size of the file is only a guess at its blob's size: entries read from
// a tree carry none, and the blob is then found by its id all the same.
TEST(UnstagedLibraryCountsIndex, CountWhereTheIndexRecordedNoFileSize) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repo = committed_repository(root.path(), {{"f.txt", "a\nb\n"}, {"g.txt", "c\n"}});
  // Rebuilds the index from the commit's tree, which discards the file details that git add had
  // recorded.
  git_ok_printed(repo, {"read-tree", "HEAD"});
  // One file grows at its end and the other at its start; each gains one line and loses none.
  write_file(repo / "f.txt", "a\nb\nc\n");
  write_file(repo / "g.txt", "b\nc\n");

  auto status = read_cli_status_read(repo);
  ASSERT_TRUE(status) << status.error().text();
  std::vector<UnstagedCountRequest> requests;
  for (const StatusRecord& record : status->records)
    requests.push_back({record.path, record.index_object});
  ASSERT_EQ(requests.size(), 2U);
  std::vector<std::optional<UnstagedCounts>> answers =
      count_unstaged_in_process(repo, repo, requests);
  auto numstat = read_numstat_counts(repo, false);
  ASSERT_TRUE(numstat) << numstat.error().text();
  // Answers are matched to requests by position, so they must come back in the order asked. The
  // ASSERT guards the dereference after it.
  for (std::size_t i = 0; i < requests.size(); ++i) {
    ASSERT_TRUE(answers[i]) << requests[i].path;
    EXPECT_EQ(*answers[i], numstat->at(requests[i].path)) << requests[i].path;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnstagedLibraryCounts, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and no duplicates. Blanks alone are replaced, "to empty"
                           // becoming "to_empty", so a row's name must be unique and free of
                           // hyphens, quotes and other punctuation.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vellumark
