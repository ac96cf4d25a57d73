/*
 * Runs the read backend commands end to end and compares their whole output, byte for byte. All
 * calls in a test share one data folder, so a switch saved by one call is what the next one reads.
 * The environment variable is given per call, which lets a test set a saved switch against it.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "commands/vellumark_call_support.h"
#include "support/run_program.h"
#include "support/state_file_blockers.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

using testing::TempDir;

// Builds the reply text by hand rather than through a JSON library, so the order of the fields is
// checked too. Two fields are fixed: the library is there and no custom git is set.
std::string status_json(bool force, const std::string& backend, bool environment) {
  return std::string(R"({"libraryAvailable":true,"forceGitCli":)") + (force ? "true" : "false") +
         R"(,"backend":")" + backend + R"(","environmentOverride":)" +
         (environment ? "true" : "false") + R"(,"customGitOverride":false})";
}

class ReadBackendCommands : public ::testing::Test {
 protected:
  testing::ProgramResult call(const std::string& command, const std::string& json,
                              std::optional<std::string> read_backend = std::nullopt) {
    testing::ProgramOptions options;
    // Without a read_backend the variable is nullopt, and the replies then report
    // environmentOverride as false.
    options.environment["VELLUMARK_READ_BACKEND"] = std::move(read_backend);
    options.environment["VELLUMARK_GIT"] = std::nullopt;
    return testing::run_vellumark_call(data_.path(), home_.path(), command, json, options);
  }

  TempDir data_;
  TempDir home_;
};

TEST_F(ReadBackendCommands, TheSwitchPersistsAndWinsOverTheEnvironment) {
  EXPECT_EQ(call("query_git_read_backend", "{}").out, status_json(false, "libgit2", false) + "\n");
  EXPECT_EQ(call("configure_git_read_backend", R"({"forceGitCli":true})").out,
            status_json(true, "cli", false) + "\n");
  // The variable asks for libgit2 but the saved switch gives cli, while the reply still reports
  // that the variable is set.
  EXPECT_EQ(call("query_git_read_backend", "{}", "libgit2").out,
            status_json(true, "cli", true) + "\n");
  EXPECT_EQ(call("configure_git_read_backend", R"({"forceGitCli":false})", "libgit2").out,
            status_json(false, "libgit2", true) + "\n");
}

TEST_F(ReadBackendCommands, AFailedSaveKeepsTheOldSetting) {
  // Saves true first because a fresh store reports false, so a final true can only be the kept
  // setting.
  ASSERT_EQ(call("configure_git_read_backend", R"({"forceGitCli":true})").exit_status, 0);
  // The lock file's name taken by a folder that cannot be set aside: the save cannot start,
  // and says which file.
  std::filesystem::remove(data_.path() / "onboarding.json.lock");
  testing::block_lock_beyond_setting_aside(data_.path() / "onboarding.json");
  auto failed = call("configure_git_read_backend", R"({"forceGitCli":false})");
  EXPECT_EQ(failed.exit_status, 1) << failed.out;
  EXPECT_EQ(failed.out, testing::blocked_lock_error(data_.path() / "onboarding.json") + "\n");
  EXPECT_EQ(call("query_git_read_backend", "{}").out, status_json(true, "cli", false) + "\n");
}

TEST_F(ReadBackendCommands, ANonBooleanSwitchIsRefusedBeforeAnyChange) {
  auto refused = call("configure_git_read_backend", R"({"forceGitCli":"yes"})");
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_TRUE(refused.out.starts_with("invalid args `forceGitCli`")) << refused.out;
  // No settings file at all shows that the argument was refused before anything was saved.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "onboarding.json"));
}

}  // namespace
}  // namespace vellumark
