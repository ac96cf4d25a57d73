/*
 * Checks how the folder list for finding tools is built from PATH and HOME, how it is cached, and
 * how an executable is looked up along it. Building the list takes a lookup function, so those
 * tests pass a map instead of touching the process environment. The cached list reads the real
 * PATH, so its test changes that variable and advances the generation.
 */
#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "git_command/tool_search_path.h"
#include "git_test_support.h"

namespace vellumark {
namespace {

using testing::TempDir;

// The map is moved into the returned function, which therefore depends on nothing of the caller's.
// A variable that is absent gives nullopt, distinct from one set to an empty text.
EnvironmentLookup fake_environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// PATH entries come first, then the home folders, then the system ones, and a repeated folder
// keeps its first place. In the first case /usr/bin comes from PATH, so the tail goes from
// /usr/local/bin straight to /bin.
TEST(ToolSearchPath, ProcessPathThenInstallFoldersWithoutDuplicates) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;
  };
  const std::string system = "/usr/local/bin:/usr/bin:/bin:/snap/bin";
  const Case cases[] = {
      {{{"PATH", "/opt/a:/usr/bin"}, {"HOME", "/home/u"}},
       "/opt/a:/usr/bin:/home/u/.local/bin:/home/u/.cargo/bin:/home/u/.npm-global/bin:"
       "/usr/local/bin:/bin:/snap/bin"},
      // Repeats within PATH, trailing separators and "." components name one folder.
      {{{"PATH", "/opt/a:/opt/a/:/opt/./a://opt/a"}}, "/opt/a:" + system},
      // Empty and relative entries would mean the current folder.
      {{{"PATH", ":/opt/a::bin:./x:"}}, "/opt/a:" + system},
      // Case counts; ".." is an ordinary component.
      {{{"PATH", "/Opt/A:/opt/a:/opt/a/../a"}}, "/Opt/A:/opt/a:/opt/a/../a:" + system},
      // No PATH, and a HOME that is empty or relative adds no home folders.
      {{}, system},
      {{{"HOME", ""}}, system},
      {{{"HOME", "relative"}}, system},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(discover_tool_paths(fake_environment(c.environment)), c.expected);
  }
}

// Written out, "/ho:me/.local/bin" would read back as "/ho" and "me/.local/bin". The join fails
// instead, and the inherited text is returned as it was, with its empty and relative entries, or
// empty when there is no PATH.
TEST(ToolSearchPath, AFolderThatCannotBeJoinedFallsBackToTheInheritedPath) {
  // A home folder holding the separator cannot be written into a PATH.
  EXPECT_EQ(discover_tool_paths(fake_environment({{"PATH", "/opt/a::rel"}, {"HOME", "/ho:me"}})),
            "/opt/a::rel");
  EXPECT_EQ(discover_tool_paths(fake_environment({{"HOME", "/ho:me"}})), "");
  EXPECT_FALSE(join_path_list(std::vector<std::string>{"/a", "/b:c"}));
  EXPECT_EQ(join_path_list(std::vector<std::string>{"/a", "", "/b"}), "/a::/b");
  EXPECT_EQ(split_path_list("a::b"), (std::vector<std::string>{"a", "", "b"}));
  // An empty text is one empty entry, not an empty list.
  EXPECT_EQ(split_path_list(""), (std::vector<std::string>{""}));
}

TEST(ToolSearchPath, CachedValueIsRecomputedAfterAGenerationChange) {
  testing::ScopedEnvironment path("PATH", "/first/folder:/usr/bin");
  std::string first = tool_search_path();
  EXPECT_TRUE(first.starts_with("/first/folder:")) << first;
  ::setenv("PATH", "/second/folder", 1);
  EXPECT_EQ(tool_search_path(), first) << "changes are seen only after a generation change";
  // Without this call the first list would stay in use for as long as the process runs.
  advance_tool_configuration_generation();
  EXPECT_TRUE(tool_search_path().starts_with("/second/folder:"));
}

TEST(ToolSearchPath, ExecutableLookupWantsARegularFileWithAnExecuteBit) {
  TempDir folder;
  std::filesystem::create_directories(folder / "a");
  std::filesystem::create_directories(folder / "b");
  std::filesystem::create_directories(folder / "c/tool");  // a folder named like the tool
  testing::write_file(folder / "a/tool", "not executable");
  testing::write_script(folder / "b/tool", "exit 0\n");
  testing::write_script(folder / "b/tool.exe", "exit 0\n");
  // The two unsuitable candidates stand first, a folder and then a file without an execute bit, so
  // the search has to pass over both. The neighbouring tool.exe must not be chosen.
  std::string path_text =
      (folder / "c").string() + ":" + (folder / "a").string() + ":" + (folder / "b").string();
  EXPECT_EQ(find_executable_on_path("tool", path_text), (folder / "b/tool").string());
  EXPECT_EQ(find_executable_on_path("missing", path_text), std::nullopt);
  // Relative entries are never searched.
  EXPECT_EQ(find_executable_on_path("sh", "bin:."), std::nullopt);
}

}  // namespace
}  // namespace vellumark
