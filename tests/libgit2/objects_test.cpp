/*
 * Checks the conversion between text and object ids, and the way from a commit id to its tree and
 * the paths in it. The second test builds a real repository, asks git for the id of HEAD, and
 * hands that text to the library.
 */
#include "libgit2/objects.h"

#include <string>

#include <gtest/gtest.h>

#include "libgit2/repository_checks.h"
#include "working_tree/differential_harness.h"
#include "working_tree/status_fixtures.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

TEST(ObjectIds, ParseAndPrintFullIds) {
  const std::string id = "0123456789abcdef0123456789abcdef01234567";
  auto parsed = libgit2::parse_object_id(id);
  ASSERT_TRUE(parsed) << parsed.error().payload();
  EXPECT_EQ(libgit2::object_id_text(*parsed), id);
  // Upper-case digits are accepted on input, but printing gives lower case, so the text does not
  // always survive a round trip unchanged.
  EXPECT_EQ(libgit2::object_id_text(
                *libgit2::parse_object_id("0123456789ABCDEF0123456789ABCDEF01234567")),
            id);

  auto not_hex = libgit2::parse_object_id(std::string(40, 'x'));
  ASSERT_FALSE(not_hex);
  EXPECT_FALSE(not_hex.error().payload().empty()) << "libgit2's message is the refusal";
}

TEST(CommitTrees, LookUpByFullIdOnly) {
  testing::IsolatedGitEnvironment environment;
  testing::TempDir root;
  fs::path repository =
      testing::committed_repository(root.path(), {{"dir/a.txt", "a\n"}, {"b.txt", "b\n"}});
  std::string head = testing::git_ok_printed(repository, {"rev-parse", "HEAD"});
  // rev-parse ends its output with a newline, which would make the id 41 characters long and no
  // longer a full id.
  head.pop_back();
  auto opened = libgit2::open_repository(repository);
  ASSERT_TRUE(opened) << opened.error().payload();

  auto tree = libgit2::tree_of_commit_id(opened->get(), head);
  ASSERT_TRUE(tree) << tree.error().payload();
  EXPECT_TRUE(libgit2::tree_has_path(tree->get(), "dir/a.txt"));
  EXPECT_TRUE(libgit2::tree_has_path(tree->get(), "dir"));
  EXPECT_FALSE(libgit2::tree_has_path(tree->get(), "dir/b.txt"));
  EXPECT_FALSE(libgit2::tree_has_path(nullptr, "b.txt")) << "a root commit has no parent tree";

  // Twelve digits would be enough for git to find this commit, but the lookup takes only all 40.
  auto abbreviated = libgit2::tree_of_commit_id(opened->get(), head.substr(0, 12));
  ASSERT_FALSE(abbreviated);
  EXPECT_EQ(abbreviated.error().payload(), "Not a full commit id");
  // Forty times "e" is a well-formed id, so this refusal comes from the lookup and not from the
  // length check above.
  EXPECT_FALSE(libgit2::tree_of_commit_id(opened->get(), std::string(40, 'e')))
      << "a missing commit is a refusal";
}

}  // namespace
}  // namespace vellumark
