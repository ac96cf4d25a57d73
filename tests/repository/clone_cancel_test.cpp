/*
 * Runs a clone that hangs on a second thread and cancels it from the test's thread, naming it only
 * by parent folder and target name. Afterwards the clone must have failed as cancelled, must no
 * longer be cancellable, and must stand in the operation log as one completed, failed entry.
 */
#include <sys/stat.h>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "git_command/operation_log.h"
#include "git_command/tracked_git_operation.h"
#include "repository/repository_creation.h"
#include "repository_test_support.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;
using testing::write_file;

// A clone from "hang::" runs a remote helper of ours that does not answer for half a minute, so a
// failed cancel still ends.
TEST(CloneCancel, AHangingCloneIsCancelledByItsDestination) {
  testing::WithoutGitVariables no_git_variables;
  TempDir home;
  ScopedVariable home_variable("HOME", home.path().string());
  ScopedVariable xdg("XDG_CONFIG_HOME", (home.path() / ".config").string());
  // For a URL of the form hang::address git looks on PATH for a program called git-remote-hang, so
  // the file name must match the prefix.
  fs::path helper = home.path() / "bin" / "git-remote-hang";
  fs::create_directories(helper.parent_path());
  write_file(helper, "#!/bin/sh\nexec sleep 30\n");
  fs::permissions(helper, fs::perms::owner_all);
  ScopedVariable path("PATH", (home.path() / "bin").string() + ":" + std::getenv("PATH"));
  TempDir parent;
  TempDir data;
  ASSERT_TRUE(load_git_operation_log(data.path() / "git-operation-log.json"));

  auto clone = std::async(std::launch::async, [&] {
    return clone_repository_from_url("hang::nowhere", parent.path().string(), "stuck");
  });
  bool cancelled = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cancelled && std::chrono::steady_clock::now() < give_up) {
    // False until the clone is known as running, so it is asked again every 20 ms.
    cancelled = cancel_clone_repository_operations(parent.path().string(), "stuck").value();
    if (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(cancelled);
  // Shorter than the helper's 30 seconds, so the clone ends through the cancel and not because the
  // sleep ran out.
  ASSERT_EQ(clone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto result = clone.get();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find(kGitOperationCancelled), std::string::npos)
      << result.error().text();
  EXPECT_FALSE(cancel_clone_repository_operations(parent.path().string(), "stuck").value())
      << "nothing runs any more";
  // Only the parent is resolved, because canonical() fails on a path that does not exist and a
  // cancelled clone may leave no folder.
  auto entries = read_git_operation_log(fs::canonical(parent.path()) / "stuck");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_FALSE(entries[0].succeeded);
  // The log's writer must be done with the file before the folder goes.
  flush_git_operation_log();
}

}  // namespace
}  // namespace vellumark
