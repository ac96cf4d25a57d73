/*
 * Starts a copied helper program that puts a script at its own path and restarts, then checks the
 * launch record inside the test process itself. The restart needs a process of its own because a
 * successful exec replaces the caller, and with it the test runner.
 */
#include "platform/update/launch_record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark::platform::update {
namespace {

namespace fs = std::filesystem;

TEST(LaunchRecord, TheRestartRunsTheProgramNowAtThePathItStartedFrom) {
  vellumark::testing::TempDir dir;
  // The probe writes over its own path, so it works on a copy and leaves the built program as it
  // was.
  fs::copy_file(vellumark::testing::built_program("tests/platform/update/launch-probe"),
                dir / "vellumark");
  auto result =
      vellumark::testing::run_program({(dir / "vellumark").string(), "--first", "two words"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, "new version: --first two words\n");
  // The version it replaced stays beside it until the next start.
  EXPECT_TRUE(fs::exists(dir / "vellumark.previous"));
}

TEST(LaunchRecord, RemembersThisProcessOnce) {
  remember_launch();
  const LaunchRecord& first = launch_record();
  EXPECT_EQ(first.executable, fs::read_symlink("/proc/self/exe"));
  ASSERT_FALSE(first.arguments.empty());
  // A second call must keep the existing record: references handed out earlier, such as `first`,
  // still have to point at it.
  remember_launch();
  EXPECT_EQ(&launch_record(), &first);
}

}  // namespace
}  // namespace vellumark::platform::update
