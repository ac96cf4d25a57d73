// A repository's ".git" folder opened itself (its configuration says "bare = false"): git
// answers there as in a bare repository, without a work tree, and so does every read.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_open_walk.h"
#include "history/history_page_query.h"
#include "history/inspection/commit_details.h"
#include "history_fixture.h"
#include "references/reference_listing.h"
#include "repository/inspect_repository.h"
#include "support/test_repository.h"
#include "working_tree/differential_harness.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::git_step;
using testing::git_text;

// The parameter is the read backend, put into the backend variable before a test body starts, so
// the calls in the body need not name one.
class GitDirectoryOpened : public ::testing::TestWithParam<const char*> {
 protected:
  GitDirectoryOpened() : backend_("VELLUMARK_READ_BACKEND", GetParam()) {}
  // close_open_walks takes no repository, so what it clears can outlive one fixture; clearing on
  // both sides keeps a walk opened under one backend from answering for the other.
  void SetUp() override { close_open_walks(); }
  void TearDown() override { close_open_walks(); }
  void git(const std::vector<std::string>& arguments) { git_step(work_.path(), arguments); }

  testing::IsolatedGitEnvironment environment_;
  testing::ScopedVariable backend_;
  testing::TempDir work_;
};

INSTANTIATE_TEST_SUITE_P(ReadBackends, GitDirectoryOpened, ::testing::Values("cli", "libgit2"));

TEST_P(GitDirectoryOpened, AnswersAsGitDoesThere) {
  git({"init", "-q"});
  testing::write_file(work_.path() / "file.txt", "one\n");
  git({"add", "file.txt"});
  git({"commit", "-q", "-m", "first"});
  // side stays on the first commit while main moves on, so the two branches together hold one line
  // of two commits.
  git({"branch", "side"});
  testing::write_file(work_.path() / "file.txt", "one\ntwo\n");
  git({"commit", "-q", "-am", "second"});
  // The case rests on this value: with core.bare true the reads below would only show an ordinary
  // bare repository.
  ASSERT_EQ(git_text(work_.path(), {"config", "core.bare"}), "false");

  // Both folders belong to one repository: path has to stay as it was opened, while git_directory
  // has to come out as the same ".git".
  for (const fs::path& opened : {work_.path() / ".git", work_.path() / ".git" / "refs"}) {
    SCOPED_TRACE(opened.string());
    Result<RepositorySnapshot> snapshot = inspect_repository_retrying(opened);
    ASSERT_TRUE(snapshot) << snapshot.error().text();
    // git there: not bare, and no work tree.
    EXPECT_EQ(git_text(opened, {"rev-parse", "--is-bare-repository"}), "false");
    EXPECT_FALSE(snapshot->is_bare);
    EXPECT_FALSE(snapshot->worktree_path);
    EXPECT_EQ(snapshot->path, opened.native());
    // canonical resolves links in the temporary path, which the opened path may still contain.
    EXPECT_EQ(fs::path(snapshot->git_directory), fs::canonical(work_.path() / ".git"));
    EXPECT_EQ(snapshot->branches, 2u);

    Result<CommitHistoryPage> page =
        query_history_page(CallContext(opened), "", std::nullopt, 50, 1, {});
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(testing::commit_ids(page->commits), testing::git_log_ids(opened, {"--branches"}));
    // The totals come from git there too.
    ASSERT_FALSE(page->commits.empty());
    // The newest commit turns "one\n" into "one\ntwo\n", which is one added line.
    EXPECT_EQ(page->commits.front().additions, 1u);

    RepositoryCache cache;
    Result<ReferenceQueryResult> references = query_references(opened, cache, "");
    ASSERT_TRUE(references) << references.error().text();
    // git init is given no branch name, so "main" has to come from git's configuration or its
    // default.
    EXPECT_EQ(references->local_branch_names, (std::vector<std::string>{"main", "side"}));

    Result<CommitDetailsResult> details =
        load_commit_details(CallContext(opened), "main", std::nullopt, 1);
    ASSERT_TRUE(details) << details.error().text();
    ASSERT_EQ(details->commit.files.size(), 1u);
    EXPECT_EQ(details->commit.files.front().path, "file.txt");
  }
}

}  // namespace
}  // namespace vellumark
