#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "git_command/git_test_support.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {
namespace {

using testing::TempDir;

// The status read runs without the optional index lock, NUL-separated, and keeps the blank
// status column of the first record.
TEST(ListSyncDirtyPaths, RunsWithoutTheOptionalLockAndReadsStandardOutputOnly) {
  TempDir fake;
  TempDir repo;
  testing::ScopedEnvironment git(
      "VELLUMARK_GIT",
      testing::write_recording_git(fake.path(), "git version 2.40.0",
                                   "printf ' M a\\000?? b c\\000'\necho 'warning: noise' >&2\n")
          .string());
  auto paths = list_sync_dirty_paths(repo.path());
  ASSERT_TRUE(paths) << paths.error().text();
  EXPECT_EQ(*paths, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(testing::captured_variable(fake / "env", "GIT_OPTIONAL_LOCKS"), "0");
  std::vector<std::string> argv = testing::split_nul(testing::read_file(fake / "argv"));
  ASSERT_GE(argv.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(argv.end() - 4, argv.end()),
            (std::vector<std::string>{"status", "--porcelain=v1", "-z", "--untracked-files=all"}));
}

}  // namespace
}  // namespace vellumark
