#include "remote_actions/fast_forward_reads.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/verbs/git_worktree.h"
#include "remote_actions/reference_targets.h"
#include "remote_fixture.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::git_ok;

ReferenceTargets git_listing(const fs::path& repository) {
  return parse_reference_targets(git_ok(
      repository,
      {"for-each-ref", "--format=%(refname)%09%(objectname)", "refs/heads", "refs/remotes"}));
}

std::set<std::string> git_worktree_branches(const fs::path& repository) {
  std::set<std::string> branches;
  collect_worktree_branches(git_ok(repository, {"worktree", "list", "--porcelain"}), branches);
  return branches;
}

// Reference layouts where a reader of its own could part from git: packed and loose names, a
// loose value over a packed one, a symbolic remote HEAD, a linked worktree, a branch whose
// commit is missing (git skips it; the library then steps aside).
TEST(ReferenceTargets, BothRoadsListWhatGitLists) {
  struct Row {
    std::string what;
    std::function<fs::path(testing::RemoteFixture&)> change;
    bool library_serves;
  };
  const std::vector<Row> rows = {
      {"as cloned", [](testing::RemoteFixture& f) { return f.repo(); }, true},
      {"packed, one loose over it",
       [](testing::RemoteFixture& f) {
         git_ok(f.repo(), {"pack-refs", "--all"});
         git_ok(f.repo(), {"update-ref", "refs/heads/behind", "diverged"});
         git_ok(f.repo(), {"update-ref", "refs/remotes/origin/nested/name", "main"});
         return f.repo();
       },
       true},
      {"from the linked worktree", [](testing::RemoteFixture& f) { return f.linked(); }, true},
      {"a branch without its commit",
       [](testing::RemoteFixture& f) {
         testing::write_file(f.repo() / ".git" / "refs" / "heads" / "lost",
                             std::string(40, '1') + "\n");
         return f.repo();
       },
       false},
  };
  testing::WithoutGitVariables no_git_variables;
  for (const Row& row : rows) {
    testing::IsolatedRemoteFixture isolated;
    fs::path path = row.change(isolated.fixture);
    ReferenceTargets expected = git_listing(path);
    ASSERT_TRUE(expected.contains("refs/remotes/origin/HEAD")) << row.what;
    for (const char* road : {"libgit2", "cli"}) {
      testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", road);
      testing::process_diagnostics();
      std::size_t before = testing::process_diagnostics().size();
      auto targets = read_reference_targets(path);
      ASSERT_TRUE(targets) << row.what << " " << road << ": " << targets.error().text();
      EXPECT_EQ(*targets, expected) << row.what << " " << road;
      if (std::string(road) == "libgit2") {
        std::string written = testing::process_diagnostics().substr(before);
        EXPECT_EQ(
            written.find(" reference_targets_read_backend backend=libgit2 ") != std::string::npos,
            row.library_serves)
            << row.what << "\n"
            << written;
      }
    }
  }
}

TEST(FastForwardReads, AncestryAndCheckedOutBranchesAnswerAsGitDoes) {
  testing::WithoutGitVariables no_git_variables;
  testing::IsolatedRemoteFixture isolated;
  testing::RemoteFixture& fixture = isolated.fixture;
  fs::path lonely = isolated.work.path() / "lonely";
  fs::path detached = isolated.work.path() / "detached";
  for (const fs::path& clone : {lonely, detached}) {
    git_ok(isolated.work.path(), {"clone", "-q", fixture.origin().string(), clone.string()});
  }
  git_ok(detached, {"checkout", "-q", "--detach"});
  std::string main = fixture.commit_of(fixture.repo(), "main");
  std::string diverged = fixture.commit_of(fixture.repo(), "diverged");
  struct Question {
    std::string ancestor;
    std::string descendant;
    bool answer;
  };
  const std::vector<Question> questions = {
      {main, diverged, true},     {diverged, main, false},
      {main, main, true},         {std::string(40, '2'), main, false},
      {"not an id", main, false},
  };
  for (const char* road : {"libgit2", "cli"}) {
    testing::ScopedEnvironment backend("VELLUMARK_READ_BACKEND", road);
    FastForwardReads reads(fixture.repo());
    for (const Question& question : questions) {
      auto answer = reads.is_ancestor(question.ancestor, question.descendant);
      ASSERT_TRUE(answer) << road << ": " << answer.error().text();
      EXPECT_EQ(*answer, question.answer)
          << road << " " << question.ancestor << " " << question.descendant;
    }
    // Asked together first, then one by one: the same answers.
    FastForwardReads together(fixture.repo());
    std::vector<std::pair<std::string, std::string>> asked;
    asked.reserve(questions.size());
    for (const Question& question : questions)
      asked.emplace_back(question.ancestor, question.descendant);
    ASSERT_TRUE(together.read_ancestry(asked)) << road;
    for (const Question& question : questions) {
      EXPECT_EQ(together.is_ancestor(question.ancestor, question.descendant), question.answer)
          << road << " together " << question.ancestor << " " << question.descendant;
    }
    for (const fs::path& path : {fixture.repo(), fixture.linked(), lonely, detached}) {
      auto branches = FastForwardReads(path).worktree_branches();
      ASSERT_TRUE(branches) << road << " " << path << ": " << branches.error().text();
      EXPECT_EQ(*branches, git_worktree_branches(path)) << road << " " << path;
    }
  }
}

}  // namespace
}  // namespace vellumark
