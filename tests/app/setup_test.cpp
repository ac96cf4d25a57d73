/*
 * Checks which command line argument becomes the path to open, and that a setup which cannot
 * finish returns the reason as text. The path cases need real entries in a temporary folder,
 * because existence decides which argument wins. The setup cases hand over a headless shell
 * arranged to fail in one particular way.
 */
#include <gtest/gtest.h>

#include "app/setup.h"
#include "platform/headless_shell.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::TempDir;

TEST(LaunchPath, TheFirstArgumentNamingSomethingWinsAsWrittenElseTheFirstPathNamed) {
  TempDir dir;
  std::filesystem::create_directories(dir / "repo");
  testing::write_file(dir / "file.txt", "x");
  const std::string repo = (dir / "repo").string();
  const std::string file = (dir / "file.txt").string();
  const std::string missing = (dir / "missing").string();
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::filesystem::path> expected;
  };
  // With -v, a missing path and an existing folder, the folder wins although it comes last; with
  // two existing paths the earlier one wins. The path with /../ must come back unnormalised.
  const Case cases[] = {
      {{"vellumark"}, std::nullopt},
      {{"vellumark", "-v"}, std::nullopt},
      {{"vellumark", "-v", missing, repo}, repo},
      {{"vellumark", file, repo}, file},
      {{"vellumark", repo + "/../repo"}, repo + "/../repo"},
      // Nothing named exists: the first path, so that its open can say it is missing; options
      // (the diagnostics switch, a driver's own) are never one.
      {{"vellumark", "-v", "--automation", missing, "other"}, missing},
      {{"vellumark", "--automation"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(launch_path_argument(c.argv), c.expected);
}

TEST(Setup, AFrameChangeThatFailsStopsSetupWithTheShellsText) {
  TempDir dir;
  auto shell = std::make_shared<platform::HeadlessShell>(dir.path(), dir.path());
  shell->create_configured_windows();
  shell->fail_requests_on("main", "the window system refused the change");
  auto state = setup_app(shell, LaunchArguments{{"vellumark"}});
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "the window system refused the change");
}

TEST(Setup, NoDataFolderStopsSetup) {
  // Both folders are empty paths here, and setup reports that with a text of its own.
  auto shell = std::make_shared<platform::HeadlessShell>("", "");
  auto state = setup_app(shell, LaunchArguments{{"vellumark"}});
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "no application data folder");
}

}  // namespace
}  // namespace vellumark
