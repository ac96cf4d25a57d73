// The application's state files nested far too deeply to be read, as another program could
// leave them: start-up and every command go on, and each file is set aside whole, never
// deleted. (Folders where state files or their locks belong: tools/shared_data_folder_test.)

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/deep_json.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

const std::vector<std::string> kStateFiles = {"repositories.json", "git-operation-log.json",
                                              "onboarding.json"};

class DeepStateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::git_step(work_.path(), {"init", "-q", repo().string()});
    testing::git_step(repo(), {"commit", "-q", "--allow-empty", "-m", "one"});
  }
  fs::path repo() const { return work_.path() / "repo"; }
  fs::path data() const { return data_.path(); }

  testing::ProgramResult call(const std::string& command, const json& arguments) {
    return testing::run_vellumark_call(data(), home_.path(), command, arguments.dump());
  }

  // Start-up, then a command that saves each state file: an opened repository (the repository
  // list), a recorded change (the operation log), the read backend (the tool settings).
  void expect_every_command_works() {
    for (const auto& [command, arguments] : std::vector<std::pair<std::string, json>>{
             {"bootstrap_repository_state", json::object()},
             {"open_repository", {{"path", repo().string()}}},
             {"add_remote", {{"path", repo().string()}, {"name", "origin"}, {"fetchUrl", "u"}}},
             {"configure_git_read_backend", {{"forceGitCli", true}}},
         }) {
      testing::ProgramResult result = call(command, arguments);
      EXPECT_EQ(result.exit_status, 0) << command << ": " << result.out << result.err;
    }
    testing::ProgramResult log = call("query_git_operation_log", {{"path", repo().string()}});
    ASSERT_EQ(log.exit_status, 0) << log.out << log.err;
    EXPECT_NE(log.out.find("git remote add -- origin u"), std::string::npos)
        << "the log is written again: " << log.out;
    testing::ProgramResult listed = call("bootstrap_repository_state", json::object());
    EXPECT_TRUE(listed.out.find(fs::canonical(repo()).string()) != std::string::npos ||
                listed.out.find(repo().string()) != std::string::npos)
        << "the repository list is saved again: " << listed.out;
    EXPECT_NE(testing::read_file(data() / "onboarding.json").find("\"forceGitCliReads\": true"),
              std::string::npos);
  }

  testing::WithoutGitVariables no_git_variables_;
  TempDir work_;
  TempDir data_;
  TempDir home_;
};

TEST_F(DeepStateFiles, StateFilesNestedTooDeeplyAreSetAsideAndNothingStops) {
  const std::vector<std::string> deep = testing::hostile_json_lines();
  for (std::size_t at = 0; at < kStateFiles.size(); ++at) {
    testing::write_file(data() / kStateFiles[at], deep[at % deep.size()]);
  }
  expect_every_command_works();
  for (std::size_t at = 0; at < kStateFiles.size(); ++at) {
    EXPECT_EQ(testing::read_file(data() / (kStateFiles[at] + ".corrupt")), deep[at % deep.size()])
        << kStateFiles[at];
  }
}

}  // namespace
}  // namespace vellumark
