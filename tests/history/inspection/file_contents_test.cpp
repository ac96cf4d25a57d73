/*
 * Checks how the two sides of a changed file are read from a repository: which revision and path
 * each side comes from, how a long text is cut at the cap, and how bytes that are no UTF-8 are
 * replaced. SetUp makes two commits whose files each stand for one case, and the tests ask for
 * them by the commit ids kept in the fixture. The main table runs each request through git and
 * through the library and expects the same answer from both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/inspection/file_contents.h"
#include "history/inspection/patch_fixtures.h"

namespace vellumark {
namespace {

using testing::git_ok_printed;

class PatchFileContents : public testing::PatchRepositoryTest {
 protected:
  void SetUp() override {
    PatchRepositoryTest::SetUp();
    write("kept.txt", "kept\n");
    write("gone.txt", "gone\n");
    write("old-name.txt", "moving\n");
    write("long.txt", std::string(600'000, 'l'));
    write("exact.txt", std::string(kBlobTextCapBytes, 'e'));
    // A two-byte character that the cap cuts in half, then bytes that are no UTF-8.
    write("cut.txt", std::string(kBlobTextCapBytes - 1, 'c') + "\xc3\xa9");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "b"
    // would become part of it.
    write("bad.txt",
          "a\xff"
          "b\n");
    first_ = commit("first");
    git_ok_printed(repo_, {"rm", "-q", "gone.txt"});
    git_ok_printed(repo_, {"mv", "old-name.txt", "new-name.txt"});
    write("added.txt", "added\n");
    second_ = commit("second");
  }

  std::string first_;
  std::string second_;
};

TEST_F(PatchFileContents, BothRoadsReadTheSameSides) {
  struct Case {
    std::string name;
    FileBlobRequest request;
    FileBlobPair expected;
  };
  // A request names the old revision, the new revision, the path and the old path if it differs;
  // the answer holds the old text, the new text and whether a text was cut. A side with no
  // revision, or whose revision lacks the file, has no text. The cut character is dropped whole:
  // the cap leaves one of its two bytes, so the text is one byte shorter than the cap. An invalid
  // byte inside the text becomes U+FFFD instead.
  const std::vector<Case> cases = {
      {"added file",
       {first_, second_, "added.txt", std::nullopt},
       {std::nullopt, "added\n", false}},
      {"deleted file",
       {first_, second_, "gone.txt", std::nullopt},
       {"gone\n", std::nullopt, false}},
      {"renamed file",
       {first_, second_, "new-name.txt", "old-name.txt"},
       {"moving\n", "moving\n", false}},
      {"root commit",
       {std::nullopt, first_, "kept.txt", std::nullopt},
       {std::nullopt, "kept\n", false}},
      {"longer than the cap",
       {std::nullopt, first_, "long.txt", std::nullopt},
       {std::nullopt, std::string(kBlobTextCapBytes, 'l'), true}},
      {"exactly the cap",
       {first_, std::nullopt, "exact.txt", std::nullopt},
       {std::string(kBlobTextCapBytes, 'e'), std::nullopt, false}},
      {"character cut by the cap",
       {std::nullopt, first_, "cut.txt", std::nullopt},
       {std::nullopt, std::string(kBlobTextCapBytes - 1, 'c'), true}},
      {"invalid UTF-8",
       {std::nullopt, first_, "bad.txt", std::nullopt},
       {std::nullopt,
        "a\xef\xbf\xbd"
        "b\n",
        false}},
  };
  for (const Case& c : cases) {
    auto through_git = read_patch_contents(repo_, c.request, false);
    ASSERT_TRUE(through_git) << c.name << ": " << through_git.error().text();
    EXPECT_EQ(*through_git, c.expected) << c.name;
    auto through_library = read_patch_contents(repo_, c.request, true);
    ASSERT_TRUE(through_library) << c.name << ": " << through_library.error().text();
    EXPECT_EQ(*through_library, c.expected) << c.name;
  }
}

TEST_F(PatchFileContents, GitShowsNothingForAPathThatIsNotThere) {
  // The file arrives with the second commit. A path missing from a revision is a successful answer
  // without a text, not an error.
  auto missing = read_revision_file_cli(repo_, first_, "added.txt");
  ASSERT_TRUE(missing) << missing.error().text();
  EXPECT_EQ(*missing, std::nullopt);
  auto shown = read_revision_file_cli(repo_, second_, "added.txt");
  ASSERT_TRUE(shown) << shown.error().text();
  EXPECT_EQ(*shown, (RevisionFileText{"added\n", false}));
}

TEST_F(PatchFileContents, UserConfigurationDoesNotChangeWhatGitShows) {
  git_ok_printed(repo_, {"config", "diff.shout.textconv", "tr a-z A-Z"});
  git_ok_printed(repo_, {"config", "color.ui", "always"});
  git_ok_printed(repo_, {"config", "core.autocrlf", "true"});
  // The textconv command takes effect through this attribute, which ties the "shout" driver to the
  // text files. If it were applied, the contents would come back in capitals.
  testing::write_file(repo_ / ".git" / "info" / "attributes", "*.txt diff=shout\n");
  auto shown = read_patch_contents_cli(repo_, {first_, second_, "new-name.txt", "old-name.txt"});
  ASSERT_TRUE(shown) << shown.error().text();
  EXPECT_EQ(*shown, (FileBlobPair{"moving\n", "moving\n", false}));
}

}  // namespace
}  // namespace vellumark
