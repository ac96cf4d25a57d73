/*
 * Checks where the per-user attributes file is looked for, how path existence treats links and
 * folders, how paths are split, and how a climb through parent folders ends. The environment tests
 * set the variables first and then ask the library functions, which take no arguments. The climb
 * test passes in a set of visited folders that the library updates, so the result shows both in
 * the visiting order and in that shared set.
 */
#include "libgit2/attribute_files.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repository/repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

// For the three inputs, no value means the variable is unset, while an empty string means it is
// set but empty; the cases expect different answers for the two. For the two results, no value
// means there is no such path.
struct HomeCase {
  std::string name;
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  std::optional<std::string> profile;
  std::optional<fs::path> config_home;      // xdg_config_home
  std::optional<fs::path> user_attributes;  // user_git_attributes_path
};

TEST(UserAttributeFiles, FollowTheVariablesInTheirOrder) {
  const std::vector<HomeCase> cases = {
      {"xdg wins", "/x", "/h", "/p", "/x", "/x/git/attributes"},
      {"an empty xdg is taken as given", "", "/h", std::nullopt, "", "git/attributes"},
      {"home without xdg", std::nullopt, "/h", "/p", "/h/.config", "/h/.config/git/attributes"},
      // Only the reads that name USERPROFILE look there; xdg_config_home never does.
      {"profile without home", std::nullopt, std::nullopt, "/p", std::nullopt,
       "/p/.config/git/attributes"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const HomeCase& test : cases) {
    // Each case passes all three variables, set or unset, so neither the machine's own values nor
    // those of the previous case decide the outcome.
    ScopedVariable xdg("XDG_CONFIG_HOME", test.xdg);
    ScopedVariable home("HOME", test.home);
    ScopedVariable profile("USERPROFILE", test.profile);
    EXPECT_EQ(libgit2::xdg_config_home(), test.config_home) << test.name;
    EXPECT_EQ(libgit2::user_git_attributes_path(), test.user_attributes) << test.name;
  }
}

TEST(OwnedPathExists, FollowsLinksAndCountsFolders) {
  testing::TempDir root;
  fs::create_directories(root.path() / "folder");
  testing::write_file(root.path() / "file", "");
  fs::create_symlink(root.path() / "file", root.path() / "link");
  fs::create_symlink(root.path() / "missing", root.path() / "dangling");
  EXPECT_TRUE(libgit2::owned_path_exists(root.path() / "folder"));
  EXPECT_TRUE(libgit2::owned_path_exists(root.path() / "file"));
  EXPECT_TRUE(libgit2::owned_path_exists(root.path() / "link"));
  EXPECT_FALSE(libgit2::owned_path_exists(root.path() / "dangling"));
  // Here a regular file stands where a folder would be needed, so the lookup fails with a
  // different system error than a plain missing name; the answer must still be false.
  EXPECT_FALSE(libgit2::owned_path_exists(root.path() / "file/under"));
  EXPECT_TRUE(libgit2::path_join_exists(root.path(), "folder"));
}

TEST(PathComponents, LastComponentAndAttributesFile) {
  EXPECT_EQ(libgit2::last_path_component("a/b/.gitattributes"), ".gitattributes");
  EXPECT_EQ(libgit2::last_path_component("top.txt"), "top.txt");
  EXPECT_EQ(libgit2::last_path_component("dir/"), "");
  EXPECT_EQ(libgit2::attributes_file_in(""), ".gitattributes");
  EXPECT_EQ(libgit2::attributes_file_in("a/b"), "a/b/.gitattributes");
}

struct ClimbCase {
  std::string name;
  std::string path;
  // The transparent comparison lets a string_view be looked up in the set without building a
  // string first.
  std::set<std::string, std::less<>> visited;
  std::optional<std::string> refused_at;  // the folder whose visit fails
  std::vector<std::string> expected;      // the folders visited, in order
};

TEST(UnvisitedFolders, ClimbFromTheNearestToTheTopAndStopAtAVisitedOne) {
  const std::vector<ClimbCase> cases = {
      {"deep path", "a/b/c.txt", {}, std::nullopt, {"a/b", "a", ""}},
      {"file at the top", "top.txt", {}, std::nullopt, {""}},
      {"stops below a visited folder", "a/b/c.txt", {"a"}, std::nullopt, {"a/b"}},
      {"nothing when the parent was visited", "a/b/c.txt", {"a/b"}, std::nullopt, {}},
      {"a failing visit ends the climb", "a/b/c.txt", {}, "a", {"a/b", "a"}},
  };
  for (const ClimbCase& test : cases) {
    std::set<std::string, std::less<>> visited = test.visited;
    std::vector<std::string> seen;
    Result<void> climbed = libgit2::climb_unvisited_folders(
        test.path, visited, [&](std::string_view folder) -> Result<void> {
          // The folder is noted before the refusal below, so a refused folder still appears in the
          // expected list.
          seen.emplace_back(folder);
          // An empty optional equals no folder, not even the top folder "", so cases without a
          // refusal let each visit succeed.
          if (test.refused_at == folder) return std::unexpected(AppError::git_failed("stop"));
          return {};
        });
    EXPECT_EQ(climbed.has_value(), !test.refused_at) << test.name;
    EXPECT_EQ(seen, test.expected) << test.name;
    // This covers the refused folder too: with "a" refused, both "a/b" and "a" must be in the set
    // afterwards.
    for (const std::string& folder : seen) EXPECT_TRUE(visited.contains(folder)) << test.name;
  }
}

}  // namespace
}  // namespace vellumark
