// Line totals of whole pages against git's own numstat, on repositories whose attributes,
// drivers, merges, renames, binaries and submodules each change what git counts; and the kept
// totals, which must follow every change of those rules.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostics_log.h"
#include "history/history_totals.h"
#include "history/library/history_read_candidate.h"
#include "history_fixture.h"
#include "repository/repository_stamp.h"
#include "repository/repository_test_support.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::commit_all;
using testing::git_in;
using testing::git_step;
using testing::lines_text;
using Totals = std::pair<std::uint64_t, std::uint64_t>;

// The file with its folders.
void write_checked_file(const fs::path& path, const std::string& bytes) {
  // Folders that are already there are no error here, so several files may share one. A failed
  // ASSERT leaves only this helper: the calling test goes on with the failure recorded.
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
  ASSERT_TRUE(fs::exists(path)) << path;
}

// One repository to count: build gets a repository that already holds the root commit and adds its
// own history, and name becomes part of the test's name.
struct RulesCase {
  std::string name;
  std::function<void(const fs::path&)> build;
};

// The init names no branch, while the merge case checks out main by name, so the git environment
// of the test must make main the default branch.
fs::path fresh_repository(const fs::path& root) {
  fs::path repository = root / "repo";
  fs::create_directories(repository);
  git_step(repository, {"init", "-q"});
  write_checked_file(repository / "readme.txt", "hello\n");
  commit_all(repository, "root");
  return repository;
}

// The length is given because a constructor taking the bare literal would stop at the NUL. The NUL
// is what makes git take the content for binary unless an attribute says otherwise.
const std::string kNul("a\0b\nc\n", 6);

std::vector<RulesCase> rules_cases() {
  return {
      {"a merge that brings in many files",
       [](const fs::path& repository) {
         // The side branch leaves from the root commit, and main then gets a commit of its own, so
         // the merge joins two lines. Against its first parent the merge brings the forty side
         // files and no change to readme.txt.
         git_step(repository, {"checkout", "-q", "-b", "side"});
         for (int i = 0; i < 40; ++i)
           write_checked_file(repository / ("side/f" + std::to_string(i) + ".txt"),
                              lines_text(i + 1));
         commit_all(repository, "side");
         git_step(repository, {"checkout", "-q", "main"});
         write_checked_file(repository / "readme.txt", "hello\nworld\n");
         commit_all(repository, "main");
         git_step(repository, {"merge", "-q", "--no-ff", "-m", "merge", "side"});
       }},
      {"renames, binaries and a file emptied",
       [](const fs::path& repository) {
         write_checked_file(repository / "a.txt", lines_text(30));
         write_checked_file(repository / "image.bin", kNul);
         commit_all(repository, "add");
         // The content moves unchanged: rename detection would count no lines for it, while a
         // delete and an add count each line twice. Both roads must take the same side as the
         // reference.
         fs::create_directories(repository / "moved");
         fs::rename(repository / "a.txt", repository / "moved/a.txt");
         // Old and new bytes both hold the NUL, so numstat prints dashes and the image adds
         // nothing. The emptied readme.txt in the same commit still counts one deleted line.
         write_checked_file(repository / "image.bin", kNul + "more");
         write_checked_file(repository / "readme.txt", "");
         commit_all(repository, "move");
       }},
      {"a submodule added and moved",
       [](const fs::path& repository) {
         // A submodule entry is only a commit id in the index, so the repository's own HEAD serves
         // as the target and no second repository is needed.
         std::string head = testing::git_text(repository, {"rev-parse", "HEAD"});
         git_step(repository,
                  {"update-index", "--add", "--cacheinfo", "160000," + head + ",module"});
         git_step(repository, {"commit", "-q", "-m", "module"});
         write_checked_file(repository / "readme.txt", "changed\n");
         // Staged by name: the working tree has no module folder, so staging everything would
         // record the submodule as deleted.
         git_step(repository, {"add", "readme.txt"});
         git_step(repository, {"commit", "-q", "-m", "change"});
         // HEAD is the "change" commit by now, so the entry moves from one id to another. git
         // compares a submodule as one line of text naming its commit, which makes the move one
         // line added and one deleted.
         git_step(repository,
                  {"update-index", "--add", "--cacheinfo",
                   "160000," + testing::git_text(repository, {"rev-parse", "HEAD"}) + ",module"});
         git_step(repository, {"commit", "-q", "-m", "module moved"});
       }},
      {"text and eol rules",
       [](const fs::path& repository) {
         write_checked_file(repository / ".gitattributes",
                            "*.txt text eol=crlf\n*.sh text eol=lf\n");
         // The text attribute makes git store LF, whatever the working tree holds. The stored file
         // goes from two lines to three, so the second commit counts 1 and 0; comparing
         // checked-out bytes with stored ones would find every line changed.
         write_checked_file(repository / "crlf.txt", "one\r\ntwo\r\n");
         write_checked_file(repository / "run.sh", "echo\n");
         commit_all(repository, "rules");
         write_checked_file(repository / "crlf.txt", "one\r\ntwo\r\nthree\r\n");
         commit_all(repository, "more");
       }},
      {"diff, -diff and the binary macro",
       [](const fs::path& repository) {
         // Attributes go both ways here: diff makes git count lines in a file with a NUL, while
         // -diff and binary make plain text count as binary. The quiet macro gives -diff under
         // another name, and a macro may be defined in this file because it lies at the top level.
         write_checked_file(
             repository / ".gitattributes",
             "*.forced diff\n*.off -diff\n*.raw binary\n[attr]quiet -diff\n*.q quiet\n");
         write_checked_file(repository / "data.forced", kNul);
         write_checked_file(repository / "notes.off", lines_text(5));
         write_checked_file(repository / "blob.raw", lines_text(3));
         write_checked_file(repository / "macro.q", lines_text(4));
         commit_all(repository, "add");
         // The forced file gains one line, so it counts 1 and 0 in spite of its NUL; notes.off
         // grows too and adds nothing.
         write_checked_file(repository / "data.forced", kNul + "tail\n");
         write_checked_file(repository / "notes.off", lines_text(7));
         commit_all(repository, "change");
       }},
      {"nested rules in subfolders",
       [](const fs::path& repository) {
         // The nearer file wins: docs/a.md counts as binary, docs/deep/b.md is text again, and
         // c.md lies outside both rules.
         write_checked_file(repository / "docs/.gitattributes", "*.md -diff\n");
         write_checked_file(repository / "docs/deep/.gitattributes", "*.md diff\n");
         write_checked_file(repository / "docs/a.md", lines_text(3));
         write_checked_file(repository / "docs/deep/b.md", lines_text(4));
         write_checked_file(repository / "c.md", lines_text(5));
         commit_all(repository, "docs");
       }},
      {"a textconv driver and a driver without settings",
       [](const fs::path& repository) {
         // The rule that names a driver stands in the attributes and the driver's settings in the
         // configuration, so a reader needs both. The cpp driver gets no settings here.
         git_step(repository, {"config", "diff.upper.textconv", "tr a-z A-Z <"});
         write_checked_file(repository / ".gitattributes", "*.up diff=upper\n*.c diff=cpp\n");
         write_checked_file(repository / "shout.up", lines_text(3));
         write_checked_file(repository / "code.c", "int main() {}\n");
         commit_all(repository, "drivers");
         write_checked_file(repository / "shout.up", lines_text(6));
         write_checked_file(repository / "code.c", "int main() { return 0; }\n");
         commit_all(repository, "change");
       }},
      {"untracked attributes over old commits",
       [](const fs::path& repository) {
         write_checked_file(repository / "src/a.txt", lines_text(3));
         write_checked_file(repository / "src/b.dat", lines_text(2));
         commit_all(repository, "add");
         // Written after the last commit and never staged. git takes attributes from the working
         // tree even for old commits, so this file changes what the "add" commit counts.
         write_checked_file(repository / "src/.gitattributes", "*.dat -diff\n");
       }},
  };
}

// The isolated environment is declared first, so it is in place before any git runs and outlives
// the temporary folder.
class TotalsRulesTest : public ::testing::TestWithParam<RulesCase> {
 protected:
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

// Each case is counted twice: with the libgit2 reader, and with a null reader, which leaves the
// count to git.
TEST_P(TotalsRulesTest, BothRoadsCountWhatGitCounts) {
  fs::path repository = fresh_repository(root_.path());
  GetParam().build(repository);
  auto candidate = open_libgit2_history_candidate(repository);
  ASSERT_TRUE(candidate) << candidate.error().text();
  // The cast gives both list entries one type; a bare nullptr beside a pointer would not compile
  // in this loop.
  for (HistoryReadCandidate* reader : {&*candidate, static_cast<HistoryReadCandidate*>(nullptr)}) {
    RepositoryCache cache;  // each road counts
    std::vector<HistoryCommit> commits = testing::commits_with_parents(repository, "HEAD");
    // A commit for which the reference has no entry reads as 0 and 0 through operator[], which is
    // the right answer for a commit without counted lines.
    std::map<std::string, Totals> expected =
        testing::git_numstat_totals(repository, testing::commit_ids(commits));
    ASSERT_TRUE(fill_history_totals(repository, cache, commits, reader));
    for (const HistoryCommit& commit : commits)
      EXPECT_EQ(Totals(commit.additions, commit.deletions), expected[commit.id])
          << testing::git_text(repository, {"show", "-s", "--format=%s", commit.id})
          << (reader ? " (libgit2)" : " (git)");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TotalsRulesTest, ::testing::ValuesIn(rules_cases()),
                         [](const auto& info) { return testing::case_name(info.param.name); });

// Kept totals answer without counting, until the rules git counts by change.
class KeptTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test edits a file and asks for the page right away, so files just written must count as
    // settled.
    set_stamp_settle_time(std::chrono::nanoseconds(0));
    repository_ = fresh_repository(root_.path());
    write_checked_file(repository_ / "src/a.dat", lines_text(4));
    commit_all(repository_, "add");
    init_app_diagnostics(data_.path(), true);
  }
  // The settle time is set for the whole process, so it is put back for the tests that follow.
  void TearDown() override { set_stamp_settle_time(std::chrono::milliseconds(100)); }

  // The page's totals, and whether anything was counted (a counting writes its record).
  std::pair<std::vector<Totals>, bool> page() {
    auto log = app_diagnostics_log_path();
    std::size_t before = testing::diagnostics_records(*log, "history_stats_read_backend").size();
    // The candidate is opened afresh for every page, so kept_ is the only thing one page hands to
    // the next.
    auto candidate = open_libgit2_history_candidate(repository_);
    EXPECT_TRUE(candidate);
    std::vector<HistoryCommit> commits = testing::commits_with_parents(repository_, "HEAD");
    EXPECT_TRUE(fill_history_totals(repository_, kept_, commits, &*candidate));
    std::vector<Totals> totals;
    totals.reserve(commits.size());
    for (const HistoryCommit& commit : commits)
      totals.emplace_back(commit.additions, commit.deletions);
    std::size_t after = testing::diagnostics_records(*log, "history_stats_read_backend").size();
    return {totals, after > before};
  }

  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  testing::TempDir data_;
  fs::path repository_;
  // What the pages keep of the repository between them, as the application's caches would.
  RepositoryCache kept_;
};

TEST_F(KeptTotalsTest, ASecondPageCountsNothingAndRuleChangesCountAgain) {
  auto [first, counted_first] = page();
  EXPECT_TRUE(counted_first);
  // Commits come newest first, so the front is "add", whose one new file has four lines.
  EXPECT_EQ(first.front(), Totals(4, 0));
  auto [second, counted_second] = page();
  EXPECT_FALSE(counted_second) << "the kept totals answer";
  EXPECT_EQ(second, first);

  // The changes build on each other: each starts from the files and settings the one before it
  // left. The expected totals are those of the newest commit.
  struct Change {
    std::string name;
    std::function<void()> apply;
    Totals expected;
  };
  // The newest commit goes from 4 and 0 through 0/0, 4/0, 0/0, 0/0 to 4/0. The fourth step expects
  // the same numbers as the third, so only the check that something was counted can tell a stale
  // answer there.
  std::vector<Change> changes = {
      {"an untracked attributes file in the commit's folder",
       [&] { write_checked_file(repository_ / "src/.gitattributes", "*.dat -diff\n"); },
       {0, 0}},
      {"the same file edited",
       [&] { write_checked_file(repository_ / "src/.gitattributes", "*.dat diff\n"); },
       {4, 0}},
      {"the repository's info/attributes",
       [&] { write_checked_file(repository_ / ".git/info/attributes", "*.dat binary\n"); },
       {0, 0}},
      {"a driver the rule names, set to binary",
       [&] {
         // Rules in info/attributes outrank those of any .gitattributes, so this one has to go
         // before the diff=shout rule can take effect.
         fs::remove(repository_ / ".git/info/attributes");
         write_checked_file(repository_ / "src/.gitattributes", "*.dat diff=shout\n");
         git_step(repository_, {"config", "diff.shout.binary", "true"});
       },
       {0, 0}},
      {"the driver's setting removed",
       [&] {
         // The attribute still names the driver, but a driver without settings leaves the file as
         // text, so its four lines count again.
         git_step(repository_, {"config", "--unset", "diff.shout.binary"});
       },
       {4, 0}},
  };
  for (const Change& change : changes) {
    change.apply();
    auto [totals, counted] = page();
    EXPECT_TRUE(counted) << change.name;
    EXPECT_EQ(totals.front(), change.expected) << change.name;
  }
}

}  // namespace
}  // namespace vellumark
