/*
 * Counts added and deleted lines per commit in small git repositories by two roads, libgit2 and
 * the git command line, and compares the answers. A row builds a repository under a temporary root
 * and names either no refusal, where the roads have to agree, or the text with which the library
 * declines. Both roads start from the same page of commits and turn it into text, one line per
 * commit, so the harness compares plain strings. A separate test calls the library directly with
 * pages the rows don't build: a lone merge, an empty page and an unknown id.
 */
#include "history/library/history_totals_library.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "history/history_fixture.h"
#include "history/history_totals.h"
#include "history/library/history_read_candidate.h"
#include "repository/repository_test_support.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::DifferentialRow;
using testing::git_in;
using testing::lines_text;
using testing::RoadAnswer;

// Writes a file, making its folders first.
void write_nested_file(const fs::path& path, const std::string& bytes) {
  // An existing folder is no error here, so rows can write the same path again to change a file; a
  // folder that can't be made throws.
  fs::create_directories(path.parent_path());
  testing::write_file(path, bytes);
}

// ASSERT_EQ needs a function that returns void, and a failure leaves this helper alone: the row's
// builder carries on with its next step, so later failures may only follow from the first.
void totals_git(const fs::path& repository, const std::vector<std::string>& arguments) {
  testing::ProgramResult result = git_in(repository, arguments);
  ASSERT_EQ(result.exit_status, 0) << fmt::format("{}", fmt::join(arguments, " ")) << result.err;
}

// Returns the output as printed, without looking at the exit status. An id from rev-parse still
// ends in its line feed, which callers remove with pop_back.
std::string git_output(const fs::path& repository, const std::vector<std::string>& arguments) {
  return git_in(repository, arguments).out;
}

// "add -A" also stages deletions, so a row can simply remove a file from disk. "--allow-empty"
// lets a commit through that changes nothing, which some rows want.
void totals_commit_all(const fs::path& repository, const std::string& message) {
  totals_git(repository, {"add", "-A"});
  totals_git(repository, {"commit", "-q", "--allow-empty", "-m", message});
}

// The common start of the rows: a root commit adding one line, so it counts +1 -0 against no
// parent. Rows that later check out main rely on init giving the first branch that name.
fs::path readme_repository(const fs::path& root) {
  fs::path repository = root / "repo";
  fs::create_directories(repository);
  totals_git(repository, {"init", "-q"});
  write_nested_file(repository / "readme.txt", "hello\n");
  totals_commit_all(repository, "root");
  return repository;
}

// Both roads take their page from here, so ids and order match line for line. The parents matter
// to through_git, which finds merges by them.
std::vector<HistoryCommit> head_page_of(const fs::path& repository) {
  return testing::commits_with_parents(repository, "HEAD");
}

RoadAnswer through_library(const fs::path& repository) {
  // A failure to open gets a prefix that the rows' expected texts don't have, which tells it apart
  // from a refusal to count.
  auto candidate = open_libgit2_history_candidate(repository);
  if (!candidate) return std::unexpected("candidate: " + candidate.error().payload());
  std::vector<HistoryCommit> commits = head_page_of(repository);
  auto entries = libgit2_history_totals(*candidate, commits);
  if (!entries) return std::unexpected(entries.error().payload());
  // Entries are matched to commits by position alone, so the sizes must be equal before the loop
  // indexes both.
  if (entries->size() != commits.size()) return std::unexpected("wrong number of entries");
  std::string answer;
  for (std::size_t i = 0; i < commits.size(); ++i) {
    const HistoryTotalsEntry& entry = (*entries)[i];
    answer += entry.kind == HistoryTotalsEntry::Kind::merge
                  ? fmt::format("{} merge\n", commits[i].id)
                  : fmt::format("{} +{} -{}\n", commits[i].id, entry.additions, entry.deletions);
  }
  return answer;
}

// Git counts everything; merges are shown as the library leaves them.
RoadAnswer through_git(const fs::path& repository) {
  std::vector<HistoryCommit> commits = head_page_of(repository);
  // The counts are written into the commits passed in, which is why the loop below reads additions
  // and deletions from them and not from the returned value.
  auto counted = cli_history_totals(repository, commits);
  if (!counted) return std::unexpected(counted.error().payload());
  std::string answer;
  // A merge is known here by its parent count but in through_library by the entry's kind, so a
  // merge row also checks that the library recognises the same commits as merges.
  for (const HistoryCommit& commit : commits)
    answer += commit.parents.size() > 1
                  ? fmt::format("{} merge\n", commit.id)
                  : fmt::format("{} +{} -{}\n", commit.id, commit.additions, commit.deletions);
  return answer;
}

const std::string kDiffConfiguration = "Custom diff configuration requires CLI history totals";
const std::string kCustomAttributes = "Custom attributes require CLI history totals";

// A row holds a name, a builder that returns the repository's path, and the expected refusal. The
// rows with nullopt come first; those after them each set up one thing the library leaves to git.
std::vector<DifferentialRow> totals_rows() {
  return {
      {"text added, changed and deleted",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / "a.txt", lines_text(20));
         write_nested_file(repository / "dir/deep/b.txt", "one\ntwo");
         write_nested_file(repository / "empty.txt", "");
         totals_commit_all(repository, "add");
         std::string changed = lines_text(20);
         // The replacement is as long as the text it replaces, so the line keeps its place and
         // length. The text must be found, or replace would throw.
         changed.replace(changed.find("line 7"), 6, "LINE 7");
         write_nested_file(repository / "a.txt", changed + "tail without newline");
         // Only the last line feed is new, yet "two" with and without it are different lines to a
         // diff, so this file counts +1 -1.
         write_nested_file(repository / "dir/deep/b.txt", "one\ntwo\n");
         totals_commit_all(repository, "change");
         fs::remove(repository / "a.txt");
         fs::remove(repository / "empty.txt");
         totals_commit_all(repository, "delete");
         // A commit without changes must still get an entry, +0 -0, or the entries after it would
         // shift against the commits.
         totals_commit_all(repository, "nothing");
         return repository;
       },
       std::nullopt},
      {"binary and control characters",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // The explicit length keeps the bytes after the NUL, where a plain C string would end.
         // That NUL makes git treat the file as binary, so it adds nothing to the line counts.
         write_nested_file(repository / "image.bin", std::string("\x89PNG\0\r\n\x1a", 8));
         // Control characters without a NUL are still text to git. This commit counts +3 -0, two
         // lines here and one in bom.txt; the next counts +2 -1, for the replaced first line and
         // the added "more".
         write_nested_file(repository / "controls.txt", std::string(300, '\x01') + "\nend\n");
         write_nested_file(repository / "bom.txt", "\xef\xbb\xbfutf-8 with a mark\n");
         totals_commit_all(repository, "add");
         write_nested_file(repository / "image.bin", std::string("\x89PNG\0\r\n\x1a\x02", 9));
         write_nested_file(repository / "controls.txt", std::string(300, '\x02') + "\nend\nmore\n");
         totals_commit_all(repository, "change");
         return repository;
       },
       std::nullopt},
      {"large files",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / "big.txt", lines_text(9'000));
         write_nested_file(repository / "big-controls.txt",
                           std::string(70'000, '\x01') + "\n" + lines_text(10));
         totals_commit_all(repository, "add");
         write_nested_file(repository / "big.txt", lines_text(4'000) + lines_text(5'000, "other"));
         totals_commit_all(repository, "change");
         // The content stays the same under a new name. Counted as a rename it adds nothing,
         // counted as a deletion and an addition it adds the whole file twice, so both roads must
         // treat renames alike.
         fs::rename(repository / "big.txt", repository / "moved.txt");
         totals_commit_all(repository, "move");
         fs::remove(repository / "moved.txt");
         totals_commit_all(repository, "delete");
         return repository;
       },
       std::nullopt},
      {"merges left to git",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         totals_git(repository, {"checkout", "-q", "-b", "side"});
         write_nested_file(repository / "side.txt", lines_text(4));
         totals_commit_all(repository, "side");
         totals_git(repository, {"checkout", "-q", "main"});
         write_nested_file(repository / "main.txt", lines_text(2));
         totals_commit_all(repository, "main");
         // Both branches have a commit of their own and touch different files, so the merge
         // finishes without conflict and has two parents.
         totals_git(repository, {"merge", "-q", "--no-ff", "-m", "merge", "side"});
         return repository;
       },
       std::nullopt},
      {"a named diff driver's setting",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // This key belongs to a driver named "special", which no attribute assigns to a file, so
         // it can't change the counts. A key directly in the diff section, as in a later row, is
         // refused.
         totals_git(repository, {"config", "diff.special.textconv", "cat"});
         write_nested_file(repository / "a.txt", lines_text(3));
         totals_commit_all(repository, "add");
         return repository;
       },
       std::nullopt},
      {"untracked attributes in an untouched folder",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / "src/a.txt", lines_text(3));
         totals_commit_all(repository, "add");
         // Written after the commit, so it stays untracked, and no commit changes a file under
         // other/. The library may therefore still count.
         write_nested_file(repository / "other/.gitattributes", "* -diff\n");
         return repository;
       },
       std::nullopt},
      {"a key of the diff section",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         totals_git(repository, {"config", "diff.algorithm", "patience"});
         return repository;
       },
       kDiffConfiguration},
      {"the attributes file setting",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // No file is made at this path: the setting alone must be enough for the refusal.
         totals_git(repository, {"config", "core.attributesFile", (root / "none").string()});
         return repository;
       },
       kDiffConfiguration},
      {"the big file threshold",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // The only file, "hello\n", has 6 bytes and stays under the threshold of 10, so the
         // refusal can't depend on a file that reaches it.
         totals_git(repository, {"config", "core.bigFileThreshold", "10"});
         return repository;
       },
       kDiffConfiguration},
      {"info/attributes",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / ".git/info/attributes", "*.txt binary\n");
         return repository;
       },
       kCustomAttributes},
      {"the user's attributes file",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // getenv returns null for an unset variable, and no path can be built from that, so the
         // environment object must have set it before the row runs.
         write_nested_file(fs::path(std::getenv("XDG_CONFIG_HOME")) / "git/attributes",
                           "* -diff\n");
         return repository;
       },
       kCustomAttributes},
      {"tracked attributes anywhere",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         // No other file lives in this folder, but being tracked is enough for a refusal, unlike
         // the untracked file in other/ above.
         write_nested_file(repository / "far/away/.gitattributes", "* -diff\n");
         totals_commit_all(repository, "attributes");
         return repository;
       },
       "Indexed attributes require CLI history totals"},
      {"attributes in a changed file's tree",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / "src/.gitattributes", "* -diff\n");
         totals_commit_all(repository, "attributes");
         // After this the index no longer holds the attributes file, so the refusal has to come
         // from the trees of the commits being compared.
         fs::remove(repository / "src/.gitattributes");
         totals_commit_all(repository, "no attributes");
         return repository;
       },
       "Tree attributes require CLI history totals"},
      {"untracked attributes above a changed file",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         write_nested_file(repository / "src/a.txt", lines_text(3));
         totals_commit_all(repository, "add");
         // Untracked like the one in other/, but it sits beside src/a.txt, which a commit on the
         // page adds, so it could change that file's count.
         write_nested_file(repository / "src/.gitattributes", "* -diff\n");
         return repository;
       },
       "Worktree attributes require CLI history totals"},
      {"a file turned into a link",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         fs::remove(repository / "readme.txt");
         // The link's target needn't exist, as git stores the link's text. What matters is that
         // the same path changes from a regular file to a link.
         fs::create_symlink("elsewhere", repository / "readme.txt");
         totals_commit_all(repository, "link");
         return repository;
       },
       "Type changes/gitlinks require CLI history totals"},
      {"a submodule entry",
       [](const fs::path& root) {
         fs::path repository = readme_repository(root);
         std::string head = git_output(repository, {"rev-parse", "HEAD"});
         head.pop_back();
         // Mode 160000 marks a gitlink. The repository's own HEAD serves as its target, so no real
         // submodule is needed.
         totals_git(repository,
                    {"update-index", "--add", "--cacheinfo", "160000," + head + ",module"});
         // Committed directly because "add -A" in totals_commit_all would find no module folder on
         // disk and stage the entry's removal.
         totals_git(repository, {"commit", "-q", "-m", "module"});
         return repository;
       },
       "Type changes/gitlinks require CLI history totals"},
  };
}

class HistoryTotalsRoads : public ::testing::TestWithParam<DifferentialRow> {
 protected:
  // Declared before root_, so it is set up before the folder is made and outlives it.
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
};

TEST_P(HistoryTotalsRoads, LibraryAgreesWithGitOrSaysWhy) {
  testing::check_differential_row(GetParam(), root_.path(), through_library, through_git);
}

// Test names may hold only letters, digits and underscores, so row names pass through case_name;
// they must stay distinct afterwards.
INSTANTIATE_TEST_SUITE_P(Rows, HistoryTotalsRoads, ::testing::ValuesIn(totals_rows()),
                         [](const auto& info) { return testing::case_name(info.param.name); });

TEST(HistoryTotalsLibrary, OnlyMergesRunNoDiffAndAnEmptyPageIsEmpty) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repository = readme_repository(root.path());
  totals_git(repository, {"checkout", "-q", "-b", "side"});
  totals_commit_all(repository, "side");
  totals_git(repository, {"checkout", "-q", "main"});
  // main hasn't moved since side branched off, so without "--no-ff" git would just move main
  // forward and make no merge commit.
  totals_git(repository, {"merge", "-q", "--no-ff", "-m", "merge", "side"});
  auto candidate = open_libgit2_history_candidate(repository);
  ASSERT_TRUE(candidate) << candidate.error().text();

  // Only the id is filled in. The parents stay empty, so the library has to learn from the
  // repository that this commit is a merge.
  std::vector<HistoryCommit> merges(1);
  merges[0].id = git_output(repository, {"rev-parse", "HEAD"});
  merges[0].id.pop_back();
  auto entries = libgit2_history_totals(*candidate, merges);
  ASSERT_TRUE(entries) << entries.error().text();
  EXPECT_EQ(*entries, (std::vector<HistoryTotalsEntry>{{HistoryTotalsEntry::Kind::merge, 0, 0}}));

  auto none = libgit2_history_totals(*candidate, std::vector<HistoryCommit>{});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  std::vector<HistoryCommit> unknown(1);
  // A well-formed id that names no object must fail the call, not yield an entry of zeros.
  unknown[0].id = std::string(40, 'd');
  EXPECT_FALSE(libgit2_history_totals(*candidate, unknown));
}

}  // namespace
}  // namespace vellumark
