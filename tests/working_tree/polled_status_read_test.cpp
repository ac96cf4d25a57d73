/*
 * Checks that a polled status, which may be put together from an untracked listing and a status of
 * tracked paths, gives the same records as git's single status run. polled() reads once and counts
 * the git runs, read_as_one_run() supplies the reference, and a count of 2 or 1 tells whether the
 * halves were used. The fixture lowers the split threshold, a setting that outlives each test, and
 * puts it back. Where halves are expected, settle() comes between building the repository and the
 * first poll.
 */
#include "working_tree/polled_status_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/git_test_support.h"
#include "support/fault_git.h"
#include "working_tree/cli_status.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::committed_repository;
using testing::git_ok_printed;
using testing::settle;
using testing::write_file;

// The records of one read with the git runs it took.
struct Read {
  std::vector<StatusRecord> records;
  std::uint64_t git_runs = 0;
};

// The run count is a difference of a running total, so no other git call may come between the two
// readings.
Read polled(const fs::path& repo, RepositoryCache& cache) {
  std::uint64_t before = git_runs_started();
  Result<StatusRead> read = read_polled_status(repo, cache, repo);
  EXPECT_TRUE(read) << read.error().text();
  // A failed read returns no records and zero runs, so the caller's own checks fail too.
  if (!read) return {};
  // The entries are those of the records, as a single read makes them.
  EXPECT_EQ(read->entries.size(), read->records.size());
  return {read->records, git_runs_started() - before};
}

std::vector<StatusRecord> read_as_one_run(const fs::path& repo) {
  Result<StatusRead> read = read_cli_status_read(repo);
  EXPECT_TRUE(read) << read.error().text();
  return read ? read->records : std::vector<StatusRecord>{};
}

// Gives a short text for each record, so that a mismatch is readable before the full records are
// compared.
std::vector<std::string> paths_of(const std::vector<StatusRecord>& records) {
  std::vector<std::string> paths;
  paths.reserve(records.size());
  for (const StatusRecord& record : records) paths.push_back(record.xy + " " + record.path);
  return paths;
}

class PolledStatusRead : public ::testing::Test {
 protected:
  // From 0 on, any number of untracked files is enough for a split, so small repositories are read
  // in halves too.
  void SetUp() override { set_status_split_from(0); }
  void TearDown() override { set_status_split_from(1'000); }

  // An index written just now is never read in halves: each test settles what it wrote.
  testing::ShortSettleTime settle_time_;
  testing::IsolatedGitEnvironment environment_;
  testing::TempDir root_;
  // Carries what one poll learned to the next, so tests that need a first poll each time make
  // their own.
  RepositoryCache cache_;
};

struct Shape {
  const char* name;
  std::function<void(const fs::path& repo, const fs::path& home)> build;
  // Two runs where the halves may stand for git's one.
  bool read_in_halves = true;
};

// Adding a folder that is a repository records it as a submodule. The untracked file comes after
// both commits, so only the submodule's working tree is dirty, and neither index mentions it.
void add_submodule(const fs::path& repo) {
  fs::path inner = committed_repository(repo, {{"s", "s\n"}}, "sub");
  git_ok_printed(repo, {"add", "sub"});
  git_ok_printed(repo, {"commit", "-q", "-m", "sub"});
  write_file(inner / "untracked-inside", "u\n");
}

const std::vector<Shape>& shapes() {
  // Built once and returned by reference, so a shape's address gives its position in the table.
  static const std::vector<Shape> table = {
      {"untracked files beside tracked ones, in new folders and deep in them",
       [](const fs::path& repo, const fs::path&) {
         write_file(repo / "a.txt", "changed\n");
         write_file(repo / "beside.txt", "b\n");
         write_file(repo / "new/one.txt", "1\n");
         write_file(repo / "new/deeper/still/two.txt", "2\n");
         write_file(repo / "dir/new.txt", "n\n");
       }},
      {"ignore rules: a folder's own, a negation, info/exclude and the user's excludes file",
       [](const fs::path& repo, const fs::path& home) {
         write_file(repo / ".gitignore", "*.log\n!keep.log\n");
         write_file(repo / "new/.gitignore", "secret\n");
         write_file(repo / "new/secret", "s\n");
         write_file(repo / "new/shown", "s\n");
         write_file(repo / "x.log", "x\n");
         write_file(repo / "keep.log", "k\n");
         write_file(repo / ".git/info/exclude", "excluded/\n");
         write_file(repo / "excluded/file", "e\n");
         write_file(home / "ignore", "*.tmp\n");
         write_file(home / ".gitconfig",
                    "[core]\n\texcludesFile = " + (home / "ignore").string() + "\n");
         write_file(repo / "new/scratch.tmp", "t\n");
         // This folder holds nothing but an ignored file, so it has to stay out of the answer as a
         // whole.
         write_file(repo / "only-ignored/a.log", "a\n");
       }},
      {"a repository of its own inside an untracked folder",
       [](const fs::path& repo, const fs::path&) {
         committed_repository(repo / "new", {{"n", "n\n"}}, "nested");
         write_file(repo / "new/plain", "p\n");
       }},
      {"names with blanks, a newline, a leading dash, bytes that are not UTF-8 and in byte order",
       [](const fs::path& repo, const fs::path&) {
         // Sorting by bytes puts "B" before "_", "_" before "a", and the non-ASCII name last.
         // Sorting by locale or without regard to case would give another order.
         for (const char* name : {"with blank", "new\nline", "-dash", "bad\xfe", "B", "a", "_",
                                  "\xc3\xa4", "Z/z", "z/Z"})
           write_file(repo / name, "x\n");
       }},
      {"a staged deletion whose file is back, an intent to add and a staged new file",
       [](const fs::path& repo, const fs::path&) {
         // a.txt leaves the index but stays on disk, so one path is both a staged deletion and an
         // untracked file, and neither record may swallow the other.
         git_ok_printed(repo, {"rm", "-q", "--cached", "a.txt"});
         write_file(repo / "n.txt", "n\n");
         git_ok_printed(repo, {"add", "-N", "n.txt"});
         write_file(repo / "s.txt", "s\n");
         git_ok_printed(repo, {"add", "s.txt"});
         write_file(repo / "u.txt", "u\n");
       }},
      {"a submodule holding an untracked file",
       [](const fs::path& repo, const fs::path&) { add_submodule(repo); }, false},
      {"that submodule behind a split index",
       [](const fs::path& repo, const fs::path&) {
         // With a split index, entries live in a shared file beside the index. The submodule must
         // still be noticed there, as one run is expected.
         add_submodule(repo);
         git_ok_printed(repo, {"update-index", "--split-index"});
         write_file(repo / "u.txt", "u\n");
       },
       false},
  };
  return table;
}

TEST_F(PolledStatusRead, HalvesAnswerAsGitsOwnStatusOrTheStatusIsReadAsOneRun) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    RepositoryCache cache;  // nothing known of an earlier poll
    // The shape's position names its folder, because the descriptions are long and hold
    // punctuation.
    fs::path repo = committed_repository(root_.path() / std::to_string(&shape - shapes().data()),
                                         {{"a.txt", "a\n"}, {"dir/d.txt", "d\n"}});
    shape.build(repo, environment_.home());
    settle();
    // Taken before the reference reads, which start git runs of their own.
    Read read = polled(repo, cache);
    EXPECT_EQ(paths_of(read.records), paths_of(read_as_one_run(repo)));
    EXPECT_EQ(read.records, read_as_one_run(repo));
    EXPECT_EQ(read.git_runs, shape.read_in_halves ? 2U : 1U);
  }
}

TEST_F(PolledStatusRead, AnUnbornBranchIsReadInHalves) {
  // With no files there is no commit, so the tracked half has no HEAD to compare with.
  fs::path repo = committed_repository(root_.path(), {});
  write_file(repo / "first.txt", "1\n");
  write_file(repo / "folder/second.txt", "2\n");
  settle();
  Read read = polled(repo, cache_);
  EXPECT_EQ(read.records, read_as_one_run(repo));
  EXPECT_EQ(read.git_runs, 2U);
}

TEST_F(PolledStatusRead, FewUntrackedFilesLastTimeReadTheNextPollAsOneRun) {
  // Three untracked files are now the least that makes a split worthwhile.
  set_status_split_from(3);
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "a\n"}});
  write_file(repo / "u1", "1\n");
  write_file(repo / "u2", "2\n");
  settle();
  EXPECT_EQ(polled(repo, cache_).git_runs, 2U) << "nothing is known of a first poll";
  // The first poll found two files, fewer than 3, so this one is a single run.
  EXPECT_EQ(polled(repo, cache_).git_runs, 1U);
  write_file(repo / "u3", "3\n");
  Read grown = polled(repo, cache_);
  // The choice rests on the count of the poll before, still 2, although this poll finds 3. The
  // next one sees that 3 and splits.
  EXPECT_EQ(grown.git_runs, 1U);
  EXPECT_EQ(grown.records.size(), 3U);
  EXPECT_EQ(polled(repo, cache_).git_runs, 2U);
}

// Whatever goes wrong with either half, the poll answers as git's one run does.
TEST_F(PolledStatusRead, AFailedHalfOrAnIndexChangedBetweenThemFallsBackToOneRun) {
  struct Fault {
    const char* name;
    std::function<void(testing::FaultGit&, const fs::path& repo)> arrange;
  };
  const std::vector<Fault> faults = {
      {"the untracked listing fails",
       [](testing::FaultGit& git, const fs::path&) { git.fail("ls-files", 1); }},
      {"the status of tracked paths fails",
       [](testing::FaultGit& git, const fs::path&) { git.fail("status", 1); }},
      {"noise on standard error",
       [](testing::FaultGit& git, const fs::path&) { git.add_stderr_noise(); }},
      {"a file staged between the halves",
       [](testing::FaultGit& git, const fs::path& repo) {
         // Staging u1 at this point could make it untracked in one half and added in the other.
         // The command names git by its full path, as VELLUMARK_GIT points to the faulty program.
         git.before("status", 1, "/usr/bin/git -C '" + repo.string() + "' add u1");
       }},
  };
  testing::FaultGit git(root_.path() / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", git.program().string());
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    RepositoryCache cache;  // nothing known of an earlier poll
    fs::path repo = committed_repository(root_.path() / fault.name, {{"a.txt", "a\n"}});
    write_file(repo / "a.txt", "b\n");
    write_file(repo / "u1", "1\n");
    write_file(repo / "new/u2", "2\n");
    settle();
    // Faults are set only after the repository is built and settled, so the setup's git runs
    // cannot trigger them.
    git.clear_faults();
    fault.arrange(git, repo);
    Result<StatusRead> read = read_polled_status(repo, cache, repo);
    ASSERT_TRUE(read) << read.error().text();
    // The reference read below must run without the fault, or it would not be git's true answer.
    git.clear_faults();
    EXPECT_EQ(read->records, read_as_one_run(repo));
  }
}

TEST_F(PolledStatusRead, OnlyTheTopOfAWorkingTreeIsReadInHalves) {
  fs::path repo = committed_repository(root_.path(), {{"dir/a.txt", "a\n"}});
  write_file(repo / "u.txt", "u\n");
  std::uint64_t before = git_runs_started();
  // The folder asked for lies below the top. A single run is made, and its records still cover the
  // whole repository, u.txt outside "dir" included.
  Result<StatusRead> read = read_polled_status(repo / "dir", cache_, repo);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(git_runs_started() - before, 1U);
  EXPECT_EQ(read->records, read_as_one_run(repo));
}

TEST_F(PolledStatusRead, UntrackedFilesAreHandedOnAsSoonAsListed) {
  fs::path repo = committed_repository(root_.path(), {{"a.txt", "a\n"}});
  write_file(repo / "b", "b\n");
  write_file(repo / "a-new", "a\n");
  settle();
  std::vector<std::string> handed;
  Result<StatusRead> read = read_polled_status(
      repo, cache_, repo,
      [&](std::span<const std::string> paths) { handed.assign(paths.begin(), paths.end()); });
  ASSERT_TRUE(read) << read.error().text();
  // Only the untracked files are handed on, not the tracked a.txt, and in byte order although "b"
  // was written first.
  EXPECT_EQ(handed, (std::vector<std::string>{"a-new", "b"}));
}

}  // namespace
}  // namespace vellumark
