/*
 * Compares the totals of whole pages with sums worked out from git's own numstat, on a history in
 * which each commit shows one way of counting. The same page goes through fill_history_totals
 * twice, once with a libgit2 reader and once with none, each time with an empty cache so that
 * nothing is answered from the other road. Other tests call the git road directly, to pin known
 * numbers, hostile settings and failures, or feed its parser ready-made output. Commits are told
 * apart by their subjects, which therefore must stay unique.
 */
#include "history/history_totals.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "history/library/history_read_candidate.h"
#include "history_fixture.h"
#include "repository/repository_test_support.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::TempDir;
using testing::write_file;

using Totals = std::pair<std::uint64_t, std::uint64_t>;

// A git that fails is recorded with its error text, but the caller goes on with whatever was
// printed. Trailing newlines are cut so that a single id or subject can be used as it is.
std::string git_trimmed_output(const fs::path& repository,
                               const std::vector<std::string>& arguments) {
  testing::ProgramResult result = git_in(repository, arguments);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  std::string out = result.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void commit_everything(const fs::path& repository, const std::string& message) {
  git_trimmed_output(repository, {"add", "-A"});
  git_trimmed_output(repository, {"commit", "-q", "--allow-empty", "-m", message});
}

// Starting at a given number lets a caller leave out one line and carry on with the numbering, as
// the change to the large file does.
std::string counted_lines(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A history whose commits each exercise one way of counting lines, subjects naming them.
fs::path build_varied_history(const fs::path& root) {
  fs::path repository = root / "repo";
  fs::create_directories(repository);
  git_trimmed_output(repository, {"init", "-q"});
  write_file(repository / "a.txt", "one\ntwo\nthree\n");
  write_file(repository / "empty.txt", "");
  // The length is given because the bytes hold NULs, which would end the string early and which
  // make git take the file for binary.
  write_file(repository / "image.bin", std::string("\x89PNG\0\0\x01\x02", 8));
  commit_everything(repository, "root");
  // "two" becomes "TWO" and "four" is new: two added, one deleted.
  write_file(repository / "a.txt", "one\nTWO\nthree\nfour\n");
  commit_everything(repository, "modify");
  write_file(repository / "image.bin", std::string("\x89PNG\0\0\x03\x04\x05", 9));
  commit_everything(repository, "binary only");
  // A last line without its newline still counts, so this file has two lines; the empty file
  // beside it adds none.
  write_file(repository / "tail.txt", "x\ny");
  write_file(repository / "new-empty.txt", "");
  commit_everything(repository, "no final newline and empty file");
  fs::create_directories(repository / "moved");
  // All four lines are counted at both paths, 4 and 4, because renames are not followed.
  fs::rename(repository / "a.txt", repository / "moved" / "a.txt");
  commit_everything(repository, "move");
  // Nothing has changed since the last commit, so only --allow-empty makes this one possible. It
  // must appear with 0 and 0, not go missing.
  commit_everything(repository, "empty commit");
  write_file(repository / "big.txt", counted_lines(0, 12'000));
  commit_everything(repository, "large file");
  write_file(repository / "big.txt",
             counted_lines(0, 6'000) + "changed\n" + counted_lines(6'001, 5'999));
  commit_everything(repository, "large file modified");
  git_trimmed_output(repository, {"checkout", "-q", "-b", "side"});
  write_file(repository / "side.txt", counted_lines(0, 5));
  commit_everything(repository, "side");
  git_trimmed_output(repository, {"checkout", "-q", "main"});
  // main gets its own commit after the branch point, so the merge has two differing parents and it
  // matters which one it is compared with.
  write_file(repository / "main.txt", counted_lines(0, 3));
  commit_everything(repository, "main");
  git_trimmed_output(repository, {"merge", "-q", "--no-ff", "-m", "merge side", "side"});
  fs::remove(repository / "tail.txt");
  commit_everything(repository, "delete");
  return repository;
}

// The page the history would show: every commit of main, newest first.
std::vector<HistoryCommit> main_page_of(const fs::path& repository) {
  return testing::commits_with_parents(repository, "main");
}

// What git itself says: the sums of the numstat lines of each commit's first-parent change,
// a moved file counted as deleted and added.
Totals reference_totals(const fs::path& repository, const std::string& id) {
  Totals totals;
  // --first-parent makes a merge show its change against that parent alone, and the empty format
  // leaves nothing but numstat lines to read.
  std::istringstream lines(git_trimmed_output(
      repository, {"show", "--first-parent", "--numstat", "--no-renames", "--format=", id}));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string added, deleted;
    // Skips blank lines, which have no two fields, and binary files, for which git prints dashes
    // instead of numbers.
    if (!(fields >> added >> deleted) || added == "-") continue;
    totals.first += std::stoull(added);
    totals.second += std::stoull(deleted);
  }
  return totals;
}

std::string subject_of(const fs::path& repository, const std::string& id) {
  return git_trimmed_output(repository, {"show", "-s", "--format=%s", id});
}

// The order of the members matters: the repository is built while the fixture is constructed, and
// needs the isolated environment and the folder before it.
class HistoryTotalsTest : public ::testing::Test {
 protected:
  testing::IsolatedGitEnvironment environment_;
  TempDir root_;
  fs::path repository_ = build_varied_history(root_.path());
};

TEST_F(HistoryTotalsTest, BothRoadsGiveGitsFirstParentNumstatSums) {
  std::optional<HistoryReadCandidate> candidate;
  auto opened = open_libgit2_history_candidate(repository_);
  ASSERT_TRUE(opened) << opened.error().text();
  candidate = std::move(*opened);
  for (HistoryReadCandidate* reader : {static_cast<HistoryReadCandidate*>(nullptr), &*candidate}) {
    std::vector<HistoryCommit> commits = main_page_of(repository_);
    // Checked before the loop, since a page that came back short or empty would let the
    // comparisons below pass unseen.
    ASSERT_EQ(commits.size(), 12u);
    RepositoryCache cache;  // each road counts
    ASSERT_TRUE(fill_history_totals(repository_, cache, commits, reader));
    for (const HistoryCommit& commit : commits) {
      std::string subject = subject_of(repository_, commit.id);
      EXPECT_EQ(Totals(commit.additions, commit.deletions),
                reference_totals(repository_, commit.id))
          << subject << (reader ? " (libgit2)" : " (git)");
    }
  }
}

// Changes in the shape of the tree: folders added, emptied and nested, a mode change, a file
// turned symbolic link and one turned folder, beside folders that stay as they were.
TEST(HistoryTotalsTreeShapes, BothRoadsGiveGitsFirstParentNumstatSums) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  fs::path repository = root.path() / "repo";
  fs::create_directories(repository);
  git_trimmed_output(repository, {"init", "-q"});
  write_file(repository / "kept/deep/k.txt", counted_lines(0, 4));
  write_file(repository / "kept/other.txt", "o\n");
  write_file(repository / "tool.sh", "echo\n");
  write_file(repository / "note.txt", "note\n");
  write_file(repository / "thing", "file\nthing\n");
  write_file(repository / "gone/a.txt", counted_lines(0, 3));
  write_file(repository / "gone/inner/b.txt", counted_lines(0, 2));
  commit_everything(repository, "root");
  // Five lines arrive three folders deep, and the last of the four lines in k.txt is replaced: 6
  // and 1. kept/other.txt, next to the changed folder, must add nothing.
  write_file(repository / "fresh/x/y/z.txt", counted_lines(0, 5));
  write_file(repository / "kept/deep/k.txt", counted_lines(0, 3) + "changed\n");
  commit_everything(repository, "nested folders added, one file deep in a kept folder changed");
  // Both the folder's own file and the nested one count as deleted: 3 and 2 lines, 5 in all.
  fs::remove_all(repository / "gone");
  commit_everything(repository, "a folder removed whole");
  // The content stays the same, so the file is listed as changed and yet counts 0 and 0.
  fs::permissions(repository / "tool.sh", fs::perms::owner_exec, fs::perm_options::add);
  commit_everything(repository, "a mode change");
  fs::remove(repository / "note.txt");
  // git stores a link as a blob holding its target, so one line of text goes and one line, the
  // target's path, comes.
  fs::create_symlink("kept/other.txt", repository / "note.txt");
  commit_everything(repository, "a file turned symbolic link");
  fs::remove(repository / "thing");
  // The name now stands for a folder: the file's two lines are deleted and two are added below it.
  // git sorts a folder's name as if it ended in a slash, so the old and new entries need not meet
  // at the same place in the two trees.
  write_file(repository / "thing/inside.txt", counted_lines(0, 2));
  commit_everything(repository, "a file turned folder");
  // The way back: the two lines inside the folder go and the one line of the new file comes, 1 and
  // 2.
  fs::remove_all(repository / "thing");
  write_file(repository / "thing", "back\n");
  commit_everything(repository, "a folder turned file");

  auto opened = open_libgit2_history_candidate(repository);
  ASSERT_TRUE(opened) << opened.error().text();
  for (HistoryReadCandidate* reader : {static_cast<HistoryReadCandidate*>(nullptr), &*opened}) {
    std::vector<HistoryCommit> commits = main_page_of(repository);
    ASSERT_EQ(commits.size(), 7u);
    RepositoryCache cache;  // each road counts
    ASSERT_TRUE(fill_history_totals(repository, cache, commits, reader));
    for (const HistoryCommit& commit : commits)
      EXPECT_EQ(Totals(commit.additions, commit.deletions), reference_totals(repository, commit.id))
          << subject_of(repository, commit.id) << (reader ? " (libgit2)" : " (git)");
  }
}

TEST_F(HistoryTotalsTest, KnownChangesHaveTheirOwnCounts) {
  std::vector<HistoryCommit> commits = main_page_of(repository_);
  // The git road is called directly, without a cache or a reader.
  ASSERT_TRUE(cli_history_totals(repository_, commits));
  std::map<std::string, Totals> by_subject;
  for (const HistoryCommit& commit : commits)
    by_subject[subject_of(repository_, commit.id)] = {commit.additions, commit.deletions};
  // Worked out by hand from the history, so a mistake shared by the counting and the numstat
  // reference would still show here.
  const std::map<std::string, Totals> expected = {
      {"root", {3, 0}},
      {"modify", {2, 1}},
      {"binary only", {0, 0}},
      {"no final newline and empty file", {2, 0}},
      {"move", {4, 4}},
      {"empty commit", {0, 0}},
      {"large file", {12'000, 0}},
      {"large file modified", {1, 1}},
      {"side", {5, 0}},
      {"main", {3, 0}},
      {"merge side", {5, 0}},  // against its first parent: what the side branch brought
      {"delete", {0, 2}},
  };
  EXPECT_EQ(by_subject, expected);
}

// The libgit2 road counts the whole page, merges included: git could not even run here.
TEST_F(HistoryTotalsTest, LibraryPageStartsNoGit) {
  auto candidate = open_libgit2_history_candidate(repository_);
  ASSERT_TRUE(candidate) << candidate.error().text();
  // The page is listed from the real repository first; only the counting is then given a path that
  // does not exist, where any git run would fail.
  std::vector<HistoryCommit> commits = main_page_of(repository_);
  RepositoryCache cache;
  ASSERT_TRUE(
      fill_history_totals(root_.path() / "no-repository-here", cache, commits, &*candidate));
  for (const HistoryCommit& commit : commits)
    EXPECT_EQ(Totals(commit.additions, commit.deletions), reference_totals(repository_, commit.id))
        << subject_of(repository_, commit.id);
}

TEST_F(HistoryTotalsTest, DiagnosticsNameTheRoadThatCounted) {
  TempDir data;
  init_app_diagnostics(data.path(), true);
  auto log = app_diagnostics_log_path();
  ASSERT_TRUE(log);
  auto records = [&] { return testing::diagnostics_records(*log, "history_stats_read_backend"); };
  // Counted before the calls, so that only the records they add are looked at.
  std::size_t before = records().size();

  auto candidate = open_libgit2_history_candidate(repository_);
  ASSERT_TRUE(candidate) << candidate.error().text();
  std::vector<HistoryCommit> commits = main_page_of(repository_);
  RepositoryCache cache;
  ASSERT_TRUE(fill_history_totals(repository_, cache, commits, &*candidate));
  // After this setting the same cache may not answer for the page, and the count goes to git even
  // though a libgit2 reader is passed: the second record says cli_fallback.
  git_trimmed_output(repository_, {"config", "diff.algorithm", "patience"});
  ASSERT_TRUE(fill_history_totals(repository_, cache, commits, &*candidate));
  // Called directly, the git road writes no record of its own, which is why three calls leave only
  // two.
  ASSERT_TRUE(cli_history_totals(repository_, commits));

  std::vector<std::string> lines = records();
  ASSERT_EQ(lines.size(), before + 2);
  EXPECT_NE(lines[before].find(" history_stats_read_backend backend=libgit2 "
                               "scope=page_totals merge_stats_backend=libgit2 elapsed_ms="),
            std::string::npos)
      << lines[before];
  EXPECT_NE(lines[before + 1].find(" backend=cli_fallback scope=page_totals "
                                   "merge_stats_backend=cli elapsed_ms="),
            std::string::npos)
      << lines[before + 1];
}

// The user's settings cannot change what git prints for the parser.
TEST_F(HistoryTotalsTest, UserConfigurationDoesNotMoveTheOutput) {
  // Counted before any setting is changed, as the measure for the second count.
  std::vector<HistoryCommit> plain = main_page_of(repository_);
  ASSERT_TRUE(cli_history_totals(repository_, plain));
  // The settings all stay on together. Between them they would add signature lines, colour codes
  // or other headers, change which files are paired, or hand the diff to a program that fails.
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"log.showSignature", "true"},
                                                        {"color.ui", "always"},
                                                        {"diff.noprefix", "true"},
                                                        {"diff.renames", "copies"},
                                                        {"diff.external", "/bin/false"},
                                                        {"format.pretty", "fuller"}})
    git_trimmed_output(repository_, {"config", key, value});
  std::vector<HistoryCommit> configured = main_page_of(repository_);
  ASSERT_TRUE(cli_history_totals(repository_, configured));
  for (std::size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(Totals(configured[i].additions, configured[i].deletions),
              Totals(plain[i].additions, plain[i].deletions))
        << subject_of(repository_, plain[i].id);
}

TEST_F(HistoryTotalsTest, GitFailuresAndUnreportedCommitsAreErrors) {
  std::vector<HistoryCommit> unknown(1);
  // Well formed but naming no object, so git itself has to refuse it; the error must come back as
  // a failed git run and not as totals of zero.
  unknown[0].id = std::string(40, 'e');
  auto missing = cli_history_totals(repository_, unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), AppErrorKind::GitFailed);

  std::vector<HistoryCommit> option_like(1);
  fs::path written = root_.path() / "written";
  // An id that git would read as an option naming a file to write. The call must fail, and the
  // absent file shows that the option was not obeyed.
  option_like[0].id = "--output=" + written.string();
  EXPECT_FALSE(cli_history_totals(repository_, option_like));
  EXPECT_FALSE(fs::exists(written)) << "an id must never become an option of git";

  // An empty page succeeds although the path does not exist, so a caller need not check for
  // commits first.
  std::vector<HistoryCommit> none;
  RepositoryCache cache;
  EXPECT_TRUE(fill_history_totals(root_.path() / "nothing", cache, none, nullptr));
}

// Feeds the parser text directly, so that odd lines can be tried which git itself would not print.
TEST(HistoryTotalsOutput, NumstatLinesAddOnlyWhenReadable) {
  const std::string a(40, 'a');
  const std::string b(40, 'b');
  const std::string long_id(64, 'c');
  struct Case {
    std::string name;
    std::string output;
    std::map<std::string, Totals> expected;
  };
  // A line counts as a whole or not at all: in the overflow case the first number is one more than
  // 64 bits hold, so its single deletion is dropped too, while the next line, exactly at the
  // limit, is taken. Lines before a header belong to no commit, and a header that returns adds to
  // its earlier sum, 1 and 3 making 4.
  const std::vector<Case> cases = {
      {"plain line", a + "\n12\t3\tsrc/app.c\n", {{a, {12, 3}}}},
      {"binary adds nothing", a + "\n-\t-\timage.png\n1\t1\tx\n", {{a, {1, 1}}}},
      {"line before any header", "5\t5\tx\n" + a + "\n", {{a, {0, 0}}}},
      {"carriage return and spaces", "  " + a + "\r\n 2\t1\tx \r\n", {{a, {2, 1}}}},
      {"plus sign allowed once", a + "\n+4\t+1\tx\n++4\t1\ty\n+\t1\tz\n", {{a, {4, 1}}}},
      {"no tab", a + "\n12 3 x\n", {{a, {0, 0}}}},
      {"two fields without path", a + "\n7\t2\n", {{a, {7, 2}}}},
      {"overflow",
       a + "\n18446744073709551616\t1\tx\n18446744073709551615\t0\ty\n",
       {{a, {18446744073709551615ull, 0}}}},
      {"other characters", a + "\n1x\t2\tx\n 1\t2\tx\n", {{a, {1, 2}}}},
      {"two commits, repeated header",
       a + "\n1\t0\tx\n" + b + "\n0\t2\ty\n" + a + "\n3\t0\tz\n",
       {{a, {4, 0}}, {b, {0, 2}}}},
      {"sha-256 ids are headers", long_id + "\n3\t4\tx\n", {{long_id, {3, 4}}}},
      {"other lengths are not", std::string(39, 'a') + "\n3\t4\tx\n", {}},
      {"uppercase header", std::string(40, 'A') + "\n1\t1\tx\n", {{std::string(40, 'A'), {1, 1}}}},
  };
  for (const Case& c : cases) {
    HistoryTotalsTable table = parse_history_totals_output(c.output);
    // Copied into the type of the expected values so the two can be compared whole. A commit that
    // had a header but no readable line must be there with 0 and 0.
    std::map<std::string, Totals> got(table.begin(), table.end());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// Where libgit2 cannot read the repository git still counts, with 64-digit ids.
TEST(HistoryTotalsSha256, GitCountsWhereLibgit2CannotOpen) {
  testing::IsolatedGitEnvironment environment;
  TempDir root;
  fs::path repository = root.path() / "repo";
  fs::create_directories(repository);
  git_trimmed_output(repository, {"init", "-q", "--object-format=sha256"});
  write_file(repository / "a.txt", "1\n2\n");
  commit_everything(repository, "root");
  write_file(repository / "a.txt", "1\n3\n4\n");
  commit_everything(repository, "change");
  std::vector<HistoryCommit> commits = main_page_of(repository);
  ASSERT_EQ(commits.size(), 2u);
  // Makes sure that git really used the longer ids; with 40 digits the test would not show what it
  // is meant to.
  ASSERT_EQ(commits[0].id.size(), 64u);

  auto candidate = open_libgit2_history_candidate(repository);
  // Where libgit2 cannot open the repository the reader is null and git counts. Where it can, the
  // reader is used, and the same totals are expected.
  HistoryReadCandidate* reader = candidate ? &*candidate : nullptr;
  RepositoryCache cache;
  ASSERT_TRUE(fill_history_totals(repository, cache, commits, reader));
  // "2" goes and "3" and "4" come, so the newer commit counts 2 and 1; the root commit below has
  // just its two lines.
  EXPECT_EQ(Totals(commits[0].additions, commits[0].deletions), Totals(2, 1));
  EXPECT_EQ(Totals(commits[1].additions, commits[1].deletions), Totals(2, 0));
}

}  // namespace
}  // namespace vellumark
