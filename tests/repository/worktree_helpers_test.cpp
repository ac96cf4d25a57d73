/*
 * Covers the check of remote names, the record of a branch's source in a repository's
 * configuration, the test for a local branch, and the comparison of two locations. The name check
 * needs no repository; the other tests each get a new one with a single empty commit and a private
 * HOME. A negative answer, such as no record or no branch, is expected as a successful result,
 * apart from a real git failure.
 */
#include <string>

#include <gtest/gtest.h>

#include "repository/worktree_helpers.h"
#include "repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_in;
using testing::ScopedVariable;
using testing::TempDir;

TEST(RemoteNameCheck, TrimsAndRefusesBlanks) {
  struct Case {
    std::string given;
    std::string answer;  // the name, or the error text
  };
  // Outer blanks are trimmed before the check, so the error quotes `my remote` without them. A
  // no-break space inside the name is refused just like a plain space.
  const Case cases[] = {{"  origin \t", "origin"},
                        {" \t ", "Git failed: enter a remote name"},
                        {" my remote ", "Git failed: invalid remote name `my remote`"},
                        {"up\u00a0stream", "Git failed: invalid remote name `up\u00a0stream`"}};
  for (const Case& test : cases) {
    auto checked = validate_remote_name(test.given);
    EXPECT_EQ(checked ? *checked : checked.error().text(), test.answer) << test.given;
  }
}

class WorktreeHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(repo());
    ASSERT_EQ(git_in(repo(), {"init", "-q"}).exit_status, 0);
    // Until a first commit exists the current branch has no ref, and the branch check would have
    // nothing to verify.
    ASSERT_EQ(git_in(repo(), {"commit", "-q", "--allow-empty", "-m", "one"}).exit_status, 0);
  }
  fs::path repo() const { return root_.path() / "repo"; }

  TempDir home_;
  ScopedVariable home_variable_{"HOME", home_.path().string()};
  ScopedVariable xdg_variable_{"XDG_CONFIG_HOME", (home_.path() / ".config").string()};
  TempDir root_;
};

TEST_F(WorktreeHelpers, BranchSourceRecordRoundTrips) {
  EXPECT_EQ(read_branch_source_config(repo(), "topic").value(), std::nullopt);
  ASSERT_TRUE(write_branch_source_config(repo(), "topic", "main"));
  EXPECT_EQ(read_branch_source_config(repo(), "topic").value(), "main");
  // An empty source can be written, but it reads back as no record at all.
  ASSERT_TRUE(write_branch_source_config(repo(), "empty", ""));
  EXPECT_EQ(read_branch_source_config(repo(), "empty").value(), std::nullopt);
  // git refuses a key with a line feed in its subsection: the error carries git's text.
  auto refused = write_branch_source_config(repo(), "bad\nname", "main");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), AppErrorKind::GitFailed);
}

TEST_F(WorktreeHelpers, LocalBranchExistsAnswersFalseForAnythingGitDoesNotVerify) {
  EXPECT_TRUE(local_branch_exists(repo(), "main").value());
  // These are a missing branch, an invalid ref name, a name that looks like an option, and an
  // empty one. Each must give false and not an error.
  for (std::string name : {"missing", "..", "-x", ""}) {
    EXPECT_FALSE(local_branch_exists(repo(), name).value()) << name;
  }
}

TEST_F(WorktreeHelpers, SameLocationByTextOrByCanonicalForm) {
  fs::create_symlink(repo(), root_.path() / "link");
  EXPECT_TRUE(paths_refer_to_same_location(root_.path() / "link", repo()));
  EXPECT_TRUE(paths_refer_to_same_location(repo() / ".." / "repo", repo()));
  // A path that does not exist has no canonical form, so here equal text has to be enough.
  EXPECT_TRUE(paths_refer_to_same_location("/no/such", "/no/such"));
  EXPECT_FALSE(paths_refer_to_same_location("/no/such", repo()));
}

}  // namespace
}  // namespace vellumark
