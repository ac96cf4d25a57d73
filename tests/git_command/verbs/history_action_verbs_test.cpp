/*
 * Runs real git commands in a temporary repository and feeds their output to the parsers for diff
 * summaries, index entries, batch blobs and stash lists. The fixture makes two commits whose
 * difference holds a rename, a deletion and a new binary file, and the tests read that state
 * through raw(). Handwritten broken input then shows what the parsers refuse.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_diff_summary.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_stash.h"
#include "repository/repository_test_support.h"

namespace vellumark {
namespace {

using namespace std::string_literals;
using testing::write_file;

// ASSERT_EQ leaves just this function, which is why it returns void; the failure is recorded, but
// the caller carries on with its next step.
void git_must_succeed(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments) {
  testing::ProgramResult run = testing::git_in(folder, arguments);
  ASSERT_EQ(run.exit_status, 0) << run.err;
}

class HistoryActionVerbs : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so HOME points at a folder that
  // exists for as long as the variable is set.
  testing::WithoutGitVariables no_git_variables_;
  testing::TempDir home_;
  testing::ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  testing::TempDir work_;

  void SetUp() override {
    git_must_succeed(work_.path(), {"init", "-q", "-b", "main"});
    write_file(work_ / "old name.txt", "one\ntwo\nthree\nfour\n");
    write_file(work_ / "gone.txt", "gone\n");
    git_must_succeed(work_.path(), {"add", "-A"});
    git_must_succeed(work_.path(), {"commit", "-q", "-m", "one"});
    git_must_succeed(work_.path(), {"mv", "old name.txt", "new\tname.txt"});
    // One line added to four keeps 19 of 24 bytes, about 79 percent, which is above git's default
    // of 50 for calling the pair a rename.
    write_file(work_ / "new\tname.txt", "one\ntwo\nthree\nfour\nfive\n");
    git_must_succeed(work_.path(), {"rm", "-q", "gone.txt"});
    // The explicit length keeps the leading NUL, which would otherwise end the text at once. That
    // NUL also makes git treat the file as binary.
    write_file(work_ / "bin.dat", std::string("\0\1", 2));
    git_must_succeed(work_.path(), {"add", "-A"});
    git_must_succeed(work_.path(), {"commit", "-q", "-m", "two"});
  }
  // Takes the value without a check of its own, so it suits commands the test expects to succeed.
  std::string raw(const GitRun& run) { return run_git_checked(run).value().stdout_bytes; }
};

TEST_F(HistoryActionVerbs, TheDiffSummaryJoinsCountsToRenamedPaths) {
  auto records = parse_diff_summary(raw(diff_summary_run(work_.path(), "HEAD~1", "HEAD")));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  // Git counts no lines in a binary file and prints a dash for both numbers, so counts stay text.
  EXPECT_EQ((*records)[0], (DiffSummaryRecord{"A", "bin.dat", std::nullopt, "-", "-"}));
  EXPECT_EQ((*records)[1], (DiffSummaryRecord{"D", "gone.txt", std::nullopt, "0", "1"}));
  EXPECT_TRUE((*records)[2].status.starts_with("R"));
  EXPECT_EQ((*records)[2].path, "new\tname.txt");
  EXPECT_EQ((*records)[2].old_path, "old name.txt");
  EXPECT_EQ((*records)[2].additions, "1");
  // A rename needs an old and a new path, and here the input ends after one. The s suffix keeps
  // the NULs inside the literal.
  EXPECT_EQ(parse_diff_summary(":100644 100644 a b R100\0only\0"s).error(),
            DiffSummaryFault::Rename);
  EXPECT_EQ(parse_diff_summary("1\t2\0"s).error(), DiffSummaryFault::Counts);
}

TEST_F(HistoryActionVerbs, IndexEntriesAndBlobsAreReadStrictly) {
  std::string listed = raw(staged_entries_run(work_.path(), {}));
  auto entries = parse_index_entries(listed);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[1].path, "new\tname.txt");
  EXPECT_EQ((*entries)[1].mode, "100644");
  // Each input spoils one thing: an id that is too short, a mode git does not record, a stage
  // above 3, and a missing final NUL.
  for (const std::string& broken :
       {"100644 abc 0\tpath\0"s, std::string("100600 " + std::string(40, 'a') + " 0\tpath") + '\0',
        std::string("100644 " + std::string(40, 'a') + " 4\tpath") + '\0',
        std::string("100644 " + std::string(40, 'a') + " 0\tpath")}) {
    EXPECT_FALSE(parse_index_entries(broken)) << broken;
  }
  std::string id(entries->front().object_id);
  std::string input = id + "\n";
  std::string batch = raw(batch_run(work_.path(), input));
  // The views point into id, which therefore has to outlive them.
  std::vector<std::string_view> ids = {id};
  auto blobs = parse_batch_blobs(batch, ids);
  ASSERT_TRUE(blobs);
  EXPECT_EQ((*blobs)[0], std::string("\0\1", 2));
  // One byte after the last blob is enough to refuse the whole batch, and so is an id that differs
  // from the one in the header.
  EXPECT_FALSE(parse_batch_blobs(batch + "x", ids));
  const std::string zeros(40, '0');
  std::vector<std::string_view> other = {zeros};
  EXPECT_FALSE(parse_batch_blobs(batch, other));
}

TEST_F(HistoryActionVerbs, TheStashListGivesNamesAndCommits) {
  write_file(work_ / "bin.dat", "changed");
  git_must_succeed(work_.path(), {"stash", "push", "-q", "-m", "first"});
  std::string commit = testing::git_in(work_.path(), {"rev-parse", "stash@{0}"}).out;
  // Drops the newline that rev-parse prints, as the parsed entry holds the bare id.
  commit.pop_back();
  auto entries = parse_stash_list(raw(stash_list_run(work_.path())));
  EXPECT_EQ(entries, (std::vector<StashListEntry>{{"stash@{0}", commit}}));
}

}  // namespace
}  // namespace vellumark
