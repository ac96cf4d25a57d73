/*
 * Checks what an inspection says when it cannot give a full answer: a missing path, a folder
 * without a repository, a damaged index, and paths that are not valid UTF-8. One further test
 * covers how a git failure is recognised as contention for the index lock. The repositories are
 * real ones, made under a temporary HOME so that the user's git settings play no part.
 */
#include <string>

#include <gtest/gtest.h>

#include "git_command/git_failure.h"

#include "repository/inspect_repository.h"
#include "repository/repository_records.h"
#include "repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::ScopedVariable;
using testing::TempDir;
using testing::write_file;

class InspectionFailures : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT needs a function that returns void; a failed step is therefore
  // reported, but the test goes on.
  fs::path committed_repository(const fs::path& repo) {
    fs::create_directories(repo);
    EXPECT_EQ(git_in(repo, {"init", "-q"}).exit_status, 0);
    write_file(repo / "f.txt", "x\n");
    EXPECT_EQ(git_in(repo, {"add", "f.txt"}).exit_status, 0);
    EXPECT_EQ(git_in(repo, {"commit", "-q", "-m", "one"}).exit_status, 0);
    return repo;
  }

  testing::WithoutGitVariables no_git_variables_;
  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable xdg_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  TempDir root_;
};

TEST_F(InspectionFailures, MissingPathAndPlainFolderAreNamed) {
  fs::path missing = root_.path() / "missing";
  EXPECT_EQ(inspect_repository(missing).error().text(),
            "repository path does not exist: " + missing.string());
  fs::path plain = root_.path() / "plain";
  fs::create_directories(plain);
  EXPECT_EQ(inspect_repository(plain).error().text(),
            "path is not a Git repository: " + plain.string());
}

// The unmerged-paths probe cannot read a damaged index: that is an error, never "clean".
TEST_F(InspectionFailures, FailedConflictProbeIsAnError) {
  fs::path repo = committed_repository(root_.path() / "damaged");
  // Only the index is overwritten. HEAD, the refs and the config can still be read, so the failure
  // has to come from the probe, and with either backend.
  write_file(repo / ".git" / "index", "not an index");
  for (std::string backend : {"cli", "libgit2"}) {
    ScopedVariable choice("VELLUMARK_READ_BACKEND", backend);
    auto snapshot = inspect_repository(repo);
    ASSERT_FALSE(snapshot) << backend;
    EXPECT_EQ(snapshot.error().kind(), AppErrorKind::GitFailed) << backend;
  }
}

TEST_F(InspectionFailures, PathsThatAreNotTextAreRefusedNotAltered) {
  // The byte 0xff never occurs in UTF-8, but here it is in a parent folder and the name "repo" is
  // plain text. The inspection succeeds, and only the encoding as JSON has to refuse the path.
  fs::path repo = committed_repository(root_.path() / std::string("caf\xff") / "repo");
  auto snapshot = inspect_repository(repo);
  ASSERT_TRUE(snapshot) << snapshot.error().text();
  EXPECT_EQ(snapshot->name, "repo");
  EXPECT_EQ(snapshot->path, repo.native()) << "the bytes come back unchanged";
  EXPECT_EQ(encode_repository_snapshot(*snapshot).error(),
            "path contains invalid UTF-8 characters");

  // Now the bad byte is in the last folder, which gives the repository its name, so the inspection
  // itself is refused.
  fs::path unnamed = committed_repository(root_.path() / std::string("bad\xfe"));
  auto refused = inspect_repository(unnamed);
  ASSERT_FALSE(refused) << "named " << refused->name;
  EXPECT_EQ(refused.error().kind(), AppErrorKind::InvalidRepositoryPath);
}

// The first message has both "unable to create" and "index.lock", whatever the case of the
// letters, and the second has only the lock's name. The third has both phrases but is a
// git_unavailable error, so the kind of error counts as well as the text.
TEST(IndexLockContention, NeedsBothPhrasesInAGitFailure) {
  auto failed = [](std::string_view stderr_text) {
    return AppError::git_failed(std::string(stderr_text))
        .with_git_failure(classify_git_failure(stderr_text));
  };
  EXPECT_TRUE(is_index_lock_contention(
      failed("fatal: Unable to create '/r/.git/index.lock': File exists.")));
  EXPECT_FALSE(is_index_lock_contention(failed("index.lock is stale")));
  EXPECT_FALSE(is_index_lock_contention(
      AppError::git_unavailable("unable to create index.lock")
          .with_git_failure(classify_git_failure("unable to create index.lock"))));
}

}  // namespace
}  // namespace vellumark
