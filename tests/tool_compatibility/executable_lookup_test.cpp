/*
 * Checks how a tool name and an optional configured location become the path of an executable. The
 * fixture swaps the search path for two folders, `early` before `late`, and counts how often that
 * path is built, so tests can tell both which file wins and when the path is reused. A built path
 * is kept until the configuration generation moves, while a change to the files themselves shows
 * in the next lookup.
 */
#include "tool_compatibility/executable_lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tool_compatibility/stand_in_tools.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

using testing::StandInTools;
using testing::write_file;

class ExecutableLookup : public StandInTools {
 protected:
  // Takes the place of the discovery set by the base constructor. The generation is not moved
  // again here; the build counts rely on the first lookup of a test still having to build the
  // path.
  ExecutableLookup() {
    fs::create_directories(early());
    fs::create_directories(late());
    std::string search_path = early().string() + ":" + late().string();
    replace_tool_path_discovery([this, search_path] {
      // Counted before the hook runs, so on_build_ sees 1 during the first build.
      ++builds_;
      if (on_build_) on_build_();
      return search_path;
    });
  }
  fs::path early() const { return folder_ / "early"; }
  fs::path late() const { return folder_ / "late"; }
  fs::path tool(const fs::path& folder, const std::string& name) {
    return stand_in(name, "exit 0\n", folder);
  }
  // nullopt clears the saved location. The generation is left alone, which the build counting test
  // depends on.
  static void save_gh(std::optional<std::string> path) {
    ASSERT_TRUE(update_tool_config([&](ToolConfig& config) { config.gh_path = std::move(path); }));
  }

  int builds_ = 0;
  std::function<void()> on_build_;
};

TEST_F(ExecutableLookup, ConfiguredLocationsAndBareNames) {
  fs::path gh = tool(late(), "gh");
  fs::path gh2 = tool(late(), "gh2");
  fs::path absent = folder_ / "nowhere" / "gh";
  // Blank text means no location, so `name` is searched. A bare name such as gh2 is searched in
  // place of `name`, and spaces around a path are trimmed. A configured tool that is not there,
  // such as gh3, gives nothing although gh could be found.
  const struct {
    std::string configured;
    std::string name;
    std::optional<fs::path> found;
  } cases[] = {
      {"", "gh", gh},
      {"  \t", "gh", gh},
      {absent.string(), "gh", std::nullopt},
      {"gh2", "gh", gh2},
      {"  " + gh2.string() + " ", "gh", gh2},
      {"gh3", "gh", std::nullopt},
      {"", "gh.exe", std::nullopt},
  };
  for (const auto& row : cases) {
    auto found = resolve_tool_executable(row.configured, row.name);
    EXPECT_EQ(found, row.found ? std::optional(row.found->string()) : std::nullopt)
        << "configured \"" << row.configured << "\", name " << row.name;
  }
}

TEST_F(ExecutableLookup, OnlyExecutableRegularFilesCount) {
  fs::create_directory(early() / "gh");
  fs::path found = tool(late(), "gh");
  EXPECT_EQ(resolve_tool_executable("", "gh"), found.string()) << "a folder named gh is skipped";

  fs::remove(early() / "gh");
  write_file(early() / "gh", "not a program\n");
  EXPECT_EQ(resolve_tool_executable("", "gh"), found.string()) << "no execute bit";

  fs::remove(early() / "gh");
  fs::create_symlink(folder_ / "gone", early() / "gh");
  EXPECT_EQ(resolve_tool_executable("", "gh"), found.string()) << "a dangling link is skipped";

  fs::remove(early() / "gh");
  // The path returned is the link's own, not that of its target.
  fs::create_symlink(found, early() / "gh");
  EXPECT_EQ(resolve_tool_executable("", "gh"), (early() / "gh").string()) << "links are followed";
}

TEST_F(ExecutableLookup, ARelativeLocationIsTakenAgainstTheCurrentFolderOnly) {
  tool(late(), "gh");
  fs::create_directories(folder_ / "tools");
  tool(folder_ / "tools", "gh");
  fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back before the temporary folder
  // goes away. The checks in between are EXPECTs, which do not return early and skip that.
  fs::current_path(folder_.path());
  EXPECT_EQ(resolve_tool_executable("tools/gh", "gh"), "tools/gh");
  EXPECT_EQ(resolve_tool_executable("./late2/gh", "gh"), std::nullopt);
  fs::current_path(before);
}

TEST_F(ExecutableLookup, AConfiguredGhThatIsGoneNeverFallsBackToTheSearch) {
  fs::path searched = tool(late(), "gh");
  fs::path chosen = tool(early(), "my-gh");
  save_gh(chosen.string());
  EXPECT_EQ(locate_gh_executable(), chosen.string());
  fs::remove(chosen);
  EXPECT_EQ(locate_gh_executable(), std::nullopt);
  save_gh(std::nullopt);
  EXPECT_EQ(locate_gh_executable(), searched.string());
}

TEST_F(ExecutableLookup, TheSearchPathIsBuiltOncePerGeneration) {
  tool(late(), "gh");
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  EXPECT_EQ(builds_, 1);
  save_gh((late() / "gh").string());
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  EXPECT_EQ(builds_, 1) << "a saved gh path does not move the generation";
  advance_tool_configuration_generation();
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  EXPECT_EQ(builds_, 2);
}

TEST_F(ExecutableLookup, AGenerationMovedDuringABuildDiscardsThatBuild) {
  tool(late(), "gh");
  advance_tool_configuration_generation();
  // Only the first build moves the generation; doing so in every build would leave each path
  // outdated as it was finished. Generation g becomes g+1 during build 1, that path is dropped,
  // and build 2 is kept for g+1.
  on_build_ = [this] {
    if (builds_ == 1) advance_tool_configuration_generation();
  };
  std::uint64_t before = tool_configuration_generation();
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  EXPECT_EQ(builds_, 2);
  EXPECT_EQ(tool_configuration_generation(), before + 1);
  ASSERT_TRUE(resolve_tool_executable("", "gh"));
  EXPECT_EQ(builds_, 2) << "the second build was kept for the new generation";
}

}  // namespace
}  // namespace vellumark
