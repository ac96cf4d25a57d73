/*
 * Drives the repository session commands through the whole program and checks both the reply and
 * the settings file left on disk. Three temporary folders keep the settings, the home folder and
 * the repositories apart. Commands in one test share repositories.json, so their order is part of
 * each case: what is opened last becomes the active, last and most recent repository. Refused
 * commands are checked by comparing the file's bytes before and after, or by its absence.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/vellumark_call_support.h"
#include "repository/repository_test_support.h"
#include "support/run_program.h"
#include "support/state_file_blockers.h"
#include "support/temp_dir.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class RepositorySessionCommands : public ::testing::Test {
 protected:
  // Returns the raw result, for commands that are expected to fail or whose exact text matters;
  // reply is for those that must succeed.
  testing::ProgramResult call(const std::string& command, const json& arguments = json::object()) {
    return testing::run_vellumark_call(data_.path(), home_.path(), command, arguments.dump());
  }
  json reply(const std::string& command, const json& arguments = json::object()) {
    auto result = call(command, arguments);
    EXPECT_EQ(result.exit_status, 0) << command << ": " << result.out << result.err;
    // With exceptions off, output that is not JSON gives a discarded value instead of a throw.
    return json::parse(result.out, nullptr, false);
  }
  // Makes an empty repository without any commit, using git itself, so nothing reaches the
  // settings file until a command opens it.
  fs::path repository(const std::string& name) {
    fs::path repo = repos_.path() / name;
    fs::create_directories(repo);
    EXPECT_EQ(testing::git_in(repo, {"init", "-q"}).exit_status, 0);
    return repo;
  }
  // Reads the file afresh on each call, so an assertion sees what the latest command stored.
  // Content that is not JSON throws here, unlike in reply.
  json settings() { return json::parse(read_file(settings_file())); }
  fs::path settings_file() const { return data_.path() / "repositories.json"; }

  // Keeps the order of the reply, which is newest first.
  static std::vector<std::string> recent_paths(const json& state) {
    std::vector<std::string> paths;
    for (const json& entry : state["recentRepositories"]) paths.push_back(entry["path"]);
    return paths;
  }

  TempDir data_;
  TempDir home_;
  TempDir repos_;
};

TEST_F(RepositorySessionCommands, FirstStartWritesTheDefaults) {
  // Even this first read leaves a settings file behind. The reply and the file are compared as
  // text, which fixes field order and spacing; the reply ends in a newline and the file does not.
  // Their version numbers are separate: 1 for the reply, 2 for the file.
  auto result = call("bootstrap_repository_state");
  EXPECT_EQ(
      result.out,
      R"({"contractVersion":1,"currentRepository":null,"openRepositories":[],"recentRepositories":[],"launchFailure":null})"
      "\n");
  EXPECT_EQ(read_file(settings_file()),
            "{\n  \"version\": 2,\n  \"lastRepository\": null,\n  \"recentPaths\": [],\n"
            "  \"openPaths\": [],\n  \"activeRepository\": null\n}");
}

TEST_F(RepositorySessionCommands, OpeningKeepsTwelveRecentNewestFirstWithoutDuplicates) {
  std::vector<std::string> opened;
  // Thirteen is one more than the list holds, so the last opening must push out repo0.
  for (int i = 0; i < 13; ++i) {
    opened.push_back(repository("repo" + std::to_string(i)).string());
    json state = reply("open_repository", {{"path", opened.back()}});
    EXPECT_EQ(state["currentRepository"]["path"], opened.back());
  }
  // Walking backwards from the end for twelve entries gives repo12 down to repo1.
  std::vector<std::string> expected(opened.rbegin(), opened.rbegin() + 12);
  EXPECT_EQ(settings()["recentPaths"].get<std::vector<std::string>>(), expected);

  // Opening a remembered one again moves it to the front; the tab list keeps its order.
  json open_before = settings()["openPaths"];
  // The added slash names the same folder in another spelling. Taken as a new repository, it would
  // appear with the slash at the front and push out another entry.
  json state = reply("open_repository", {{"path", opened[5] + "/"}});
  EXPECT_EQ(recent_paths(state).front(), opened[5]);
  EXPECT_EQ(recent_paths(state).size(), 12u);
  EXPECT_EQ(settings()["openPaths"], open_before);
  EXPECT_EQ(settings()["activeRepository"], opened[5]);
}

TEST_F(RepositorySessionCommands, ADeletedOpenRepositoryLeavesTheTabsButStaysRecent) {
  std::string gone = repository("gone").string();
  std::string kept = repository("kept").string();
  reply("open_repository", {{"path", gone}});
  reply("open_repository", {{"path", kept}});
  // The folder goes away between two commands, so the session on disk still lists it when the next
  // start reads it.
  fs::remove_all(gone);

  json state = reply("bootstrap_repository_state");
  ASSERT_EQ(state["openRepositories"].size(), 1u);
  EXPECT_EQ(state["openRepositories"][0]["path"], kept);
  EXPECT_EQ(state["currentRepository"]["path"], kept);
  // The start does not just hide the missing tab in its reply, it also writes the shortened list
  // back.
  EXPECT_EQ(settings()["openPaths"], json::array({kept}));
  // kept was opened last and stands at index 0, so gone is at index 1. The whole entry is
  // compared, so an added or lost field fails as well.
  json missing = state["recentRepositories"][1];
  EXPECT_EQ(
      missing,
      json({{"path", gone}, {"name", "gone"}, {"available", false}, {"repository", nullptr}}));
}

TEST_F(RepositorySessionCommands, ACorruptFileIsSetAsideAndTheDefaultsUsed) {
  // JSON cut off in the middle of an array cannot be parsed. The start must still exit with 0,
  // keep these bytes under the .corrupt name and write a new file in version 2.
  write_file(settings_file(), "{\"recentPaths\": [");
  json state = reply("bootstrap_repository_state");
  EXPECT_TRUE(state["currentRepository"].is_null());
  EXPECT_EQ(read_file(data_.path() / "repositories.json.corrupt"), "{\"recentPaths\": [");
  EXPECT_EQ(settings()["version"], 2);
}

TEST_F(RepositorySessionCommands, AFailedSaveAnswersTheErrorAndChangesNothing) {
  std::string first = repository("first").string();
  reply("open_repository", {{"path", first}});
  std::string before = read_file(settings_file());
  // The lock file's name taken by a folder that cannot be set aside: the save cannot start,
  // and says which file.
  fs::remove(data_.path() / "repositories.json.lock");
  testing::block_lock_beyond_setting_aside(settings_file());
  // The second repository is a proper one, so the blocked save is the only reason left for the
  // command to fail.
  auto failed = call("open_repository", {{"path", repository("second").string()}});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.out, "could not save application settings: " +
                            testing::blocked_lock_error(settings_file()) + "\n");
  EXPECT_EQ(read_file(settings_file()), before);
}

TEST_F(RepositorySessionCommands, OpenRefusesWhatIsNoRepository) {
  fs::path plain = repos_.path() / "plain";
  // The folder exists, so the refusal is about it being no repository and not about a missing
  // path.
  fs::create_directories(plain);
  auto refused = call("open_repository", {{"path", plain.string()}});
  EXPECT_EQ(refused.out, "path is not a Git repository: " + plain.string() + "\n");
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(RepositorySessionCommands, SavingTheSessionStoresEachRootOnceAndLeavesRecentAlone) {
  std::string first = repository("first").string();
  std::string second = repository("second").string();
  fs::create_directories(fs::path(second) / "sub");
  reply("open_repository", {{"path", first}});
  json recent = settings()["recentPaths"];

  // Four paths come down to two: second/sub resolves to its root, which is already listed, and the
  // missing folder is dropped without an error. The order of first mention stays, giving second,
  // then first.
  auto saved = call("save_repository_session",
                    {{"paths", {second, first, second + "/sub", (repos_.path() / "gone").string()}},
                     {"activePath", second + "/sub"}});
  EXPECT_EQ(saved.out, "null\n") << saved.err;
  EXPECT_EQ(settings()["openPaths"], json::array({second, first}));
  // The active path is resolved to its root in the same way, and lastRepository follows it.
  EXPECT_EQ(settings()["activeRepository"], second);
  EXPECT_EQ(settings()["lastRepository"], second);
  // Only first was ever opened through a command, so second becomes a tab here without entering
  // the recent list.
  EXPECT_EQ(settings()["recentPaths"], recent);

  // A deleted active folder means no active repository.
  reply("save_repository_session",
        {{"paths", {first}}, {"activePath", (repos_.path() / "gone").string()}});
  EXPECT_TRUE(settings()["activeRepository"].is_null());
  EXPECT_TRUE(settings()["lastRepository"].is_null());
}

TEST_F(RepositorySessionCommands, SavingARefusedSessionSavesNothing) {
  std::string first = repository("first").string();
  std::string second = repository("second").string();
  reply("open_repository", {{"path", first}});
  std::string before = read_file(settings_file());
  fs::path file = repos_.path() / "file";
  write_file(file, "x");
  // A path that exists but is no repository refuses the whole session, though a missing one is
  // merely dropped. The valid first entry ahead of it must not be saved either.
  EXPECT_EQ(call("save_repository_session", {{"paths", {first, file.string()}}}).out,
            "path is not a Git repository: " + file.string() + "\n");
  // second is a valid repository, but it is not among the paths, and an active repository has to
  // be one of the tabs.
  EXPECT_EQ(call("save_repository_session", {{"paths", {first}}, {"activePath", second}}).out,
            "Git failed: active repository is not present in the open tab session\n");
  EXPECT_EQ(read_file(settings_file()), before);
}

TEST_F(RepositorySessionCommands, RemovingARecentRepositoryKeepsTheTabs) {
  std::string kept = repository("kept").string();
  std::string gone = repository("gone").string();
  reply("open_repository", {{"path", kept}});
  // Opened last, gone is now the last and the active repository, which is what the checks on those
  // two fields rely on.
  reply("open_repository", {{"path", gone}});
  fs::remove_all(gone);
  // The entry is found by its path although the folder no longer exists. The reply is the
  // remaining list itself, not the full state.
  json remaining = reply("remove_recent_repository", {{"path", gone}});
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining[0]["path"], kept);
  EXPECT_EQ(remaining[0]["available"], true);
  EXPECT_TRUE(settings()["lastRepository"].is_null());
  // Removal touches the recent list and lastRepository only. The deleted folder stays in the tabs
  // and stays active, because no start has run since to drop it.
  EXPECT_EQ(settings()["openPaths"], json::array({kept, gone}));
  EXPECT_EQ(settings()["activeRepository"], gone);
}

TEST_F(RepositorySessionCommands, InitialisingNeedsAnExistingFolder) {
  fs::path missing = repos_.path() / "missing";
  EXPECT_EQ(call("initialize_repository", {{"path", missing.string()}}).out,
            "repository path does not exist: " + missing.string() + "\n");
  // The command must not create the folder it was asked to initialise.
  EXPECT_FALSE(fs::exists(missing));
  fs::path file = repos_.path() / "file";
  write_file(file, "x");
  EXPECT_EQ(call("initialize_repository", {{"path", file.string()}}).out,
            "Git failed: repository path is not a directory: " + file.string() + "\n");

  fs::path folder = repos_.path() / "fresh";
  fs::create_directories(folder);
  // The second run meets a repository that is already there. It must succeed again, still without
  // commits, and must not add a second recent entry.
  for (int run = 0; run < 2; ++run) {
    json state = reply("initialize_repository", {{"path", folder.string()}});
    EXPECT_EQ(state["currentRepository"]["head"]["kind"], "unborn");
    EXPECT_EQ(recent_paths(state), std::vector<std::string>{folder.string()});
  }
}

TEST_F(RepositorySessionCommands, LifeCycleCommandsAreFramedByTheirRecords) {
  // Switches the log on, and has to be written before the first command whose records are
  // expected.
  write_file(data_.path() / "app-diagnostics-enabled", "true");
  std::string repo = repository("framed").string();
  reply("open_repository", {{"path", repo}});
  // Goes through call because this one must fail, and reply would report the non-zero exit as a
  // test failure.
  call("open_repository", {{"path", (repos_.path() / "missing").string()}});
  reply("save_repository_session", {{"paths", {repo}}});
  auto records = testing::diagnostics_records(data_.path() / "logs" / "app-diagnostics.log",
                                              "repository_operation");
  std::vector<std::string> shapes;
  for (const std::string& record : records) {
    // The event name is followed by a space, so the first "operation=" found is the field and not
    // the end of repository_operation.
    std::string detail = record.substr(record.find("operation="));
    // Durations differ from run to run, so the field is cut out from its leading space up to the
    // next one: "phase=finished duration_ms=12 outcome=success" becomes "phase=finished
    // outcome=success".
    if (auto at = detail.find(" duration_ms="); at != std::string::npos) {
      detail.erase(at, detail.find(' ', at + 1) - at);
    }
    shapes.push_back(detail);
  }
  // Each of the three commands leaves three records in order. The failed opening also reaches
  // store_ready, so its error comes after the store was ready.
  EXPECT_EQ(shapes, (std::vector<std::string>{
                        "operation=open phase=started",
                        "operation=open phase=store_ready",
                        "operation=open phase=finished outcome=success",
                        "operation=open phase=started",
                        "operation=open phase=store_ready",
                        "operation=open phase=finished outcome=error",
                        "operation=save_session phase=started",
                        "operation=save_session phase=store_ready",
                        "operation=save_session phase=finished outcome=success",
                    }));
}

}  // namespace
}  // namespace vellumark
