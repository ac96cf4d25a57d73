/*
 * Checks the merge builders and parsers against a real repository whose branches either merge
 * without conflict or collide in one file. One test compares the tree id that merge-tree reports
 * with the tree of an actual merge; the other stops a merge halfway and reads back the unmerged
 * paths and their merge attribute. File names with tabs and blanks run through both, to show that
 * paths survive unquoted.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "git_command/verbs/git_check_attr.h"
#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_merge_tree.h"
#include "git_command/verbs/git_output_records.h"
#include "repository/repository_test_support.h"
#include "support/test_repository.h"

namespace vellumark {
namespace {

using testing::write_file;

using testing::git_ok;

// A main line and a branch that change the same file, plus a file only the branch adds.
class MergeVerbs : public ::testing::Test {
 protected:
  testing::WithoutGitVariables no_git_variables_;
  // Declared before the HOME override, which reads its path, and so destroyed after it.
  testing::TempDir home_;
  testing::ScopedEnvironment home_variable_{"HOME", home_.path().string()};
  testing::TempDir work_;

  void SetUp() override {
    git_ok(work_.path(), {"init", "-q", "-b", "main"});
    commit("odd\tname.txt", "base\n");
    git_ok(work_.path(), {"switch", "-q", "-c", "topic"});
    commit("odd\tname.txt", "topic\n");
    commit("only topic.txt", "new\n");
    // Branches off main and not topic, so it lacks the change to the shared file and merges with
    // main without a conflict.
    git_ok(work_.path(), {"switch", "-q", "-c", "clean", "main"});
    commit("elsewhere.txt", "clean\n");
    git_ok(work_.path(), {"switch", "-q", "main"});
    commit("odd\tname.txt", "main\n");
  }
  void commit(const std::string& path, const std::string& content) {
    write_file(work_ / path, content);
    git_ok(work_.path(), {"add", "--", path});
    git_ok(work_.path(), {"commit", "-q", "-m", path});
  }
};

TEST_F(MergeVerbs, TheWrittenTreeIsTheTreeOfTheMergeGitWouldMake) {
  // merge-tree has to run before the real merge below, which moves main. Both sides have commits
  // of their own, so that merge is no fast-forward, and a tree id depends on content alone, not on
  // author or time.
  auto clean = run_git(merge_tree_run(work_.path(), "main", "clean"));
  ASSERT_TRUE(clean);
  EXPECT_EQ(clean->exit_code, 0u);
  std::optional<std::string> tree = parse_merge_tree_id(clean->stdout_bytes);
  git_ok(work_.path(), {"merge", "-q", "--no-edit", "clean"});
  EXPECT_EQ(tree, git_ok(work_.path(), {"rev-parse", "HEAD^{tree}"}));

  // Exit code 1 means a merge with conflicts, not a failed command, so the plain runner is used
  // and the code is compared here. A tree id is still printed first.
  auto conflicted = run_git(merge_tree_run(work_.path(), "main", "topic"));
  ASSERT_TRUE(conflicted);
  EXPECT_EQ(conflicted->exit_code, 1u);
  EXPECT_EQ(parse_merge_tree_id(conflicted->stdout_bytes)->size(), 40u);
  EXPECT_EQ(parse_merge_tree_id(""), std::nullopt);
}

TEST_F(MergeVerbs, UnmergedPathsAndTheirMergeAttributeComeBackExact) {
  // No driver named custom is configured here, so git falls back to its ordinary text merge and
  // the conflict still arises.
  write_file(work_ / ".gitattributes", "odd* merge=custom\n");
  testing::ProgramResult stopped = testing::git_in(work_.path(), {"merge", "topic"});
  ASSERT_NE(stopped.exit_status, 0);
  auto unmerged = run_git_checked(unmerged_paths_run(work_.path()));
  ASSERT_TRUE(unmerged);
  // The records are views into the output, so unmerged must stay alive while they are used.
  std::vector<std::string_view> paths = nul_records(unmerged->stdout_bytes);
  EXPECT_EQ(paths, std::vector<std::string_view>{"odd\tname.txt"});

  std::string input = "odd\tname.txt";
  // Added as a character, because a NUL inside the literal would cut it short.
  input += '\0';
  input += "only topic.txt";
  input += '\0';
  GitRun run = check_attr_run(work_.path(), "merge", input);
  auto attributes = run_git_checked(run);
  ASSERT_TRUE(attributes);
  auto values = parse_check_attr_output(attributes->stdout_bytes);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->at("odd\tname.txt"), "custom");
  // Git's own word for an attribute that no pattern sets for the path.
  EXPECT_EQ(values->at("only topic.txt"), "unspecified");
}

}  // namespace
}  // namespace vellumark
