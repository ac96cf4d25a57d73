#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;
using testing::write_file;

class CloneRepositoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path work = source_.path() / "work";
    fs::create_directories(work);
    ASSERT_EQ(testing::git_in(work, {"init", "-q"}).exit_status, 0);
    write_file(work / "f.txt", "x\n");
    ASSERT_EQ(testing::git_in(work, {"add", "f.txt"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(work, {"commit", "-q", "-m", "one"}).exit_status, 0);
    ASSERT_EQ(testing::git_in(source_.path(), {"clone", "-q", "--bare", "work", "origin.git"})
                  .exit_status,
              0);
  }
  testing::ProgramResult call(const std::string& command, const json& arguments) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  testing::ProgramResult clone(const std::string& url, const std::string& parent,
                               const std::string& name) {
    return call("clone_repository", {{"url", url}, {"parent", parent}, {"directoryName", name}});
  }
  fs::path bare() const { return source_.path() / "origin.git"; }

  TempDir data_;
  TempDir home_;
  TempDir source_;
  TempDir target_;
};

TEST_F(CloneRepositoryCommands, ALocalBareRepositoryClonesByPathAndByFileUrl) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"  " + bare().string() + " ", "by-path"}, {"file://" + bare().string(), "by-url"}};
  for (const auto& [url, name] : sources) {
    auto result = clone(url, target_.path().string(), "  " + name + " ");
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    json reply = json::parse(result.out);
    EXPECT_EQ(reply["contractVersion"], 1);
    EXPECT_EQ(reply["repository"]["path"], (fs::canonical(target_.path()) / name).string());
    EXPECT_EQ(reply["repository"]["head"]["kind"], "branch");
    EXPECT_EQ(reply["repository"]["remotes"][0]["fetchUrl"],
              url.substr(url.find_first_not_of(' '),
                         url.find_last_not_of(' ') - url.find_first_not_of(' ') + 1));
    EXPECT_NE(reply["output"].get<std::string>().find("Cloning into"), std::string::npos)
        << reply["output"];
  }
  auto log = call("query_git_operation_log",
                  {{"path", (fs::canonical(target_.path()) / "by-url").string()}});
  ASSERT_EQ(log.exit_status, 0) << log.out;
  json entries = json::parse(log.out);
  ASSERT_FALSE(entries.empty());
  bool logged = false;
  for (const json& entry : entries) {
    std::string command = entry["command"];
    logged |= command.starts_with("git clone --progress --end-of-options") &&
              entry["completed"] == true && entry["succeeded"] == true;
  }
  EXPECT_TRUE(logged) << entries.dump();
}

TEST_F(CloneRepositoryCommands, RefusalsComeBeforeGitRuns) {
  fs::path parent = target_.path();
  fs::create_directories(parent / "full" / "inside");
  fs::create_directories(parent / "empty");
  write_file(parent / "file", "x");
  std::string canonical = fs::canonical(parent).string();
  struct Refusal {
    std::string url, parent, name, message;
  };
  const std::vector<Refusal> refusals = {
      {" \t ", (parent / "missing").string(), "x", "Git failed: enter a repository URL"},
      {bare().string(), parent.string(), "full",
       "Git failed: clone destination already exists: " + canonical + "/full"},
      {bare().string(), parent.string(), "empty",
       "Git failed: clone destination already exists: " + canonical + "/empty"},
      {bare().string(), (parent / "file").string(), "x",
       "Git failed: clone destination parent is not a directory: " + (parent / "file").string()},
      {bare().string(), (parent / "missing").string(), "x",
       "repository path does not exist: " + (parent / "missing").string()},
      {bare().string(), parent.string(), " ", "Git failed: enter a destination folder name"},
      {bare().string(), parent.string(), ".", "Git failed: invalid destination folder name `.`"},
      {bare().string(), parent.string(), "..", "Git failed: invalid destination folder name `..`"},
      {bare().string(), parent.string(), "a/b",
       "Git failed: invalid destination folder name `a/b`"},
      {bare().string(), parent.string(), "/abs",
       "Git failed: invalid destination folder name `/abs`"},
  };
  for (const Refusal& refusal : refusals) {
    auto result = clone(refusal.url, refusal.parent, refusal.name);
    EXPECT_EQ(result.exit_status, 1) << refusal.name;
    EXPECT_EQ(result.out, refusal.message + "\n") << refusal.name;
  }
}

TEST_F(CloneRepositoryCommands, AUrlThatLooksLikeAnOptionIsALocation) {
  fs::path marker = target_.path() / "marker";
  auto result = clone("--upload-pack=touch " + marker.string(), target_.path().string(), "x");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.out.find("does not exist"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(CloneRepositoryCommands, CancelWithNothingRunningAnswersFalse) {
  auto result = call("cancel_clone_repository",
                     {{"parent", target_.path().string()}, {"directoryName", "idle"}});
  EXPECT_EQ(result.out, "false\n");
  auto missing = call("cancel_clone_repository",
                      {{"parent", (target_.path() / "gone").string()}, {"directoryName", "x"}});
  EXPECT_EQ(missing.out,
            "repository path does not exist: " + (target_.path() / "gone").string() + "\n");
}

}  // namespace
}  // namespace vellumark
