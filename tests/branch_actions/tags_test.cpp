/*
 * Checks creating, renaming and deleting tags, with git asked afterwards what each ref really
 * holds. Creation and deletion each leave an undo entry that the tests play back, while a rename
 * leaves none. Refusals are compared by their exact text where the program words them, and by a
 * fragment where git does. The remaining tests put pressure on the operations from outside:
 * signing configuration, a tag moved by another program, a bare repository and a merge in
 * progress.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "branch_actions/actions/tags.h"
#include "branch_fixture.h"
#include "git_command/git_test_support.h"
#include "support/fault_git.h"

namespace vellumark {
namespace {

using testing::git_ok;

class Tags : public testing::BranchActionsTest {};

TEST_F(Tags, CreatedTagsAreLightweightAtTheTargetsCommitAndUndone) {
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "v1", "merged"});
  // An annotated tag, a branch and a relative revision, which all have to end in a commit.
  for (const std::string target : {"v1", "feature", "HEAD~2"}) {
    // The undo count names the tag, giving release/0, release/1 and release/2 as long as each
    // creation adds exactly one entry.
    const std::string tag = "release/" + std::to_string(undo_count());
    auto created = create_tag_work(repo(), tag, target);
    ASSERT_TRUE(created) << created.error().text();
    // A lightweight tag points straight at the commit; an annotated one would answer "tag" here.
    EXPECT_EQ(git_ok(repo(), {"cat-file", "-t", "refs/tags/" + tag}), "commit");
    // ^{commit} peels v1, so the new tag is compared with the commit and not with the tag object.
    EXPECT_EQ(id("refs/tags/" + tag), id(target + "^{commit}"));
  }
  EXPECT_EQ(undo(), "Undid Create tag release/2.");
  EXPECT_EQ(git_ok(repo(), {"tag", "--list", "release/2"}), "");
  EXPECT_EQ(create_tag_work(repo(), "v1", "main").error().text(),
            "Git failed: tag `v1` already exists");
  EXPECT_EQ(create_tag_work(repo(), "a..b", "main").error().text(),
            "Git failed: invalid tag name `a..b`");
}

TEST_F(Tags, ANameBeginningWithADashGetsGitsRefusalNeverAnOption) {
  // The name reaches git as a name, which is why the message quotes '-x' instead of complaining
  // about an option.
  auto created = create_tag_work(repo(), "-x", "main");
  ASSERT_FALSE(created);
  EXPECT_NE(created.error().text().find("'-x' is not a valid tag name"), std::string::npos)
      << created.error().text();
  EXPECT_EQ(git_ok(repo(), {"tag", "--list"}), "");
  EXPECT_EQ(logged_commands().size(), 1u) << "the refused run is the user's operation";
  EXPECT_EQ(undo_count(), 0u);
}

// A tag name the window would show backwards is refused when it is made; one git already has
// can still be renamed to a plain name.
TEST_F(Tags, NamesWithInvisibleCharactersAreRefusedWhenMade) {
  auto created = create_tag_work(repo(), "v1\u202E0.2", "main");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().text(),
            "Git failed: the tag name holds the invisible character U+202E; remove it");
  EXPECT_EQ(git_ok(repo(), {"tag", "--list"}), "");
  EXPECT_TRUE(logged_commands().empty()) << "refused before git ran";

  // Made by git directly, since create_tag_work would refuse this name.
  git_ok(repo(), {"tag", "v1\uFEFF", "main"});
  auto renamed = rename_tag_work(repo(), "v1\uFEFF", "v1\u061C", std::nullopt);
  ASSERT_FALSE(renamed);
  // The error is about the new name's character. The old name may hold one, or such a tag could
  // not be renamed away.
  EXPECT_NE(renamed.error().text().find("U+061C"), std::string::npos);
  ASSERT_TRUE(rename_tag_work(repo(), "v1\uFEFF", "v1", std::nullopt));
  EXPECT_EQ(git_ok(repo(), {"tag", "--list"}), "v1");
}

// A "tag.gpgSign" of the configuration would turn the lightweight tag into a signed one whose
// message git asks for in an editor nobody answers.
TEST_F(Tags, TagsStayLightweightAndStartNoEditorWhateverTheConfigurationSays) {
  // The configured editor would create this file, so its absence shows that no editor was started.
  const std::string marker = (repo() / "editor-ran").string();
  git_ok(repo(), {"config", "tag.gpgSign", "true"});
  git_ok(repo(), {"config", "core.editor", "touch " + marker});
  auto created = create_tag_work(repo(), "quiet", "main");
  ASSERT_TRUE(created) << created.error().text();
  EXPECT_EQ(git_ok(repo(), {"cat-file", "-t", "refs/tags/quiet"}), "commit");
  EXPECT_FALSE(std::filesystem::exists(marker)) << "an editor ran";
}

TEST_F(Tags, RenamingMovesTheSameObjectInOneTransaction) {
  // An annotated tag has an id different from its commit's, so the test can tell whether the tag
  // object itself was carried over.
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "v1", "merged"});
  const std::string object = id("refs/tags/v1");
  struct Row {
    std::string tag;
    std::string new_tag;
    std::optional<std::string> expected;
    std::string error;
  };
  git_ok(repo(), {"tag", "v2", "main"});
  // The rows also fix the order of the checks: an invalid name is reported before an unchanged
  // one, and an unchanged one before a missing tag. The expected id must be the full id of the tag
  // object; the id of its commit or the first 12 digits are refused as a change.
  const std::vector<Row> rows = {
      {"v1", "v1", object, "Git failed: the new tag name is unchanged"},
      {"missing", "missing", std::nullopt, "Git failed: the new tag name is unchanged"},
      {"a..b", "a..b", std::nullopt, "Git failed: invalid tag name `a..b`"},
      {"v1", "v2", object, "Git failed: tag `v2` already exists"},
      {"v1", "v3", id("merged"), "Git failed: tag `v1` changed; review the rename action again"},
      {"v1", "v3", object.substr(0, 12),
       "Git failed: tag `v1` changed; review the rename action again"},
      {"gone", "v3", std::nullopt, "Git failed: tag `gone` does not exist"},
  };
  // One fingerprint serves the whole table, because no row may leave a trace.
  std::string before = fingerprint();
  for (const Row& row : rows) {
    auto renamed = rename_tag_work(repo(), row.tag, row.new_tag, row.expected);
    ASSERT_FALSE(renamed) << row.error;
    EXPECT_EQ(renamed.error().text(), row.error);
    EXPECT_EQ(fingerprint(), before) << row.error;
  }
  ASSERT_TRUE(rename_tag_work(repo(), "v1", "release/v1", object));
  EXPECT_EQ(id("refs/tags/release/v1"), object);
  EXPECT_EQ(git_ok(repo(), {"tag", "--list", "v1"}), "");
  EXPECT_EQ(undo_count(), 0u) << "renaming records no undo entry";
  // With nullopt there is no expected id to compare, so the rename goes by the name alone.
  ASSERT_TRUE(rename_tag_work(repo(), "release/v1", "v1", std::nullopt));
}

TEST_F(Tags, DeletionIsUndoneAndAnOutsideMoveGetsGitsErrorAndNoEntry) {
  git_ok(repo(), {"tag", "-a", "-m", "annotated", "v1", "merged"});
  const std::string object = id("refs/tags/v1");
  ASSERT_TRUE(delete_tag_work(repo(), "v1"));
  EXPECT_EQ(undo(), "Undid Delete tag v1.");
  // The undo brings back the same tag object, with its message, rather than a new tag on the
  // commit.
  EXPECT_EQ(id("refs/tags/v1"), object);
  EXPECT_EQ(delete_tag_work(repo(), "gone").error().text(),
            "Git failed: tag `gone` does not exist");

  // Set up after the first deletion and its undo, so that the first update-ref run it sees is the
  // one of the deletion below.
  testing::FaultGit fault(data_ / "fault-git");
  testing::ScopedEnvironment configured("VELLUMARK_GIT", fault.program().string());
  // Another program moves the tag between our read of it and the deletion.
  fault.before("update-ref", 1,
               "/usr/bin/git -C '" + repo().string() + "' tag -f v1 main >/dev/null");
  // Read before the deletion, so the last check shows that the failed attempt added no entry.
  std::size_t entries = undo_count();
  auto deleted = delete_tag_work(repo(), "v1");
  ASSERT_FALSE(deleted);
  EXPECT_NE(deleted.error().text().find("refs/tags/v1"), std::string::npos)
      << deleted.error().text();
  // The tag keeps the place the other program gave it: the deletion applies to the id that was
  // read, and the ref no longer holds that.
  EXPECT_EQ(id("refs/tags/v1"), id("main"));
  EXPECT_EQ(undo_count(), entries);
}

TEST_F(Tags, TagsWorkInABareRepositoryAndDuringAMerge) {
  // origin() is a bare repository, so this covers tags where there is no checkout.
  auto bare = create_tag_work(origin(), "in-bare", "main");
  ASSERT_TRUE(bare) << bare.error().text();
  EXPECT_TRUE(bare->is_bare);
  ASSERT_TRUE(rename_tag_work(origin(), "in-bare", "renamed", std::nullopt));
  ASSERT_TRUE(delete_tag_work(origin(), "renamed"));
  // This file alone makes git see a merge in progress. Unlike a branch switch, tag work goes on,
  // and the snapshot reports the merge.
  testing::write_file(repo() / ".git" / "MERGE_HEAD", id("feature") + "\n");
  auto merging = create_tag_work(repo(), "while-merging", "HEAD");
  ASSERT_TRUE(merging) << merging.error().text();
  EXPECT_EQ(merging->repository_state, RepositoryState::Merge);
  ASSERT_TRUE(delete_tag_work(repo(), "while-merging"));
}

}  // namespace
}  // namespace vellumark
