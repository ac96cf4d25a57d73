#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "git_command/operation_log.h"
#include "git_test_support.h"
#include "support/child_processes.h"

namespace vellumark {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::uint64_t kNow = 1'700'000'000'123;

const std::vector<std::string> kFetch = {"fetch", "origin"};

class OperationLog : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "data" / "git-operation-log.json"; }
  void load() { ASSERT_TRUE(log_.load(file())); }

  // The folder outlives the log, whose writer may still be at work when the test ends.
  TempDir dir_;
  std::uint64_t now_ = kNow;
  GitOperationLog log_{[this] { return now_; }};
};

TEST_F(OperationLog, FileFormByteForByte) {
  load();
  EXPECT_FALSE(std::filesystem::exists(file())) << "nothing is written before the first change";
  EXPECT_EQ(log_.begin("/r", kFetch, true), 1u);
  now_ += 5;
  log_.finish(1, "/r", true, "From /remote\n * branch main");
  log_.append("/r", {"commit", "-m", "it's \"done\"\t\x01"}, false, "fail", false);
  log_.flush();
  EXPECT_EQ(read_file(file()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"id\": 1,\n"
            "      \"repositoryPath\": \"/r\",\n"
            "      \"command\": \"git fetch origin\",\n"
            "      \"succeeded\": true,\n"
            "      \"output\": \"From /remote\\n * branch main\",\n"
            "      \"finishedAt\": 1700000000128,\n"
            "      \"automatic\": true,\n"
            "      \"completed\": true\n"
            "    },\n"
            "    {\n"
            "      \"id\": 2,\n"
            "      \"repositoryPath\": \"/r\",\n"
            "      \"command\": \"git commit -m 'it'\\\"'\\\"'s \\\"done\\\"\\t\\u0001'\",\n"
            "      \"succeeded\": false,\n"
            "      \"output\": \"fail\",\n"
            "      \"finishedAt\": 1700000000128,\n"
            "      \"automatic\": false,\n"
            "      \"completed\": true\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".tmp"));
  ASSERT_TRUE(log_.clear("/r"));
  EXPECT_EQ(read_file(file()), "{\n  \"version\": 1,\n  \"entries\": []\n}");
}

TEST_F(OperationLog, PendingEntriesShowProgressAndCompleteOnce) {
  load();
  auto id = log_.begin("/r", kFetch, false);
  ASSERT_TRUE(id);
  auto pending = log_.read("/r");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_FALSE(pending[0].completed);
  EXPECT_FALSE(pending[0].succeeded);
  EXPECT_EQ(pending[0].output, "");

  now_ = kNow + 250;
  log_.update_progress(*id, "/r", "Receiving objects: 10%");
  log_.update_progress(*id, "/r", "Receiving objects: 55%");
  EXPECT_EQ(log_.read("/r")[0].output, "Receiving objects: 55%") << "progress replaces";
  EXPECT_EQ(log_.read("/r")[0].finished_at, kNow + 250);

  log_.update_progress(*id, "/other", "wrong repository");
  now_ = kNow + 900;
  log_.finish(*id, "/r", false, "Git failed: Git operation cancelled.");
  log_.update_progress(*id, "/r", "late progress");
  GitOperationLogEntry done = log_.read("/r")[0];
  EXPECT_TRUE(done.completed);
  EXPECT_FALSE(done.succeeded);
  EXPECT_EQ(done.output, "Git failed: Git operation cancelled.");
  EXPECT_EQ(done.finished_at, kNow + 900);

  log_.flush();
  std::string before = read_file(file());
  log_.finish(999, "/r", true, "unknown id");
  log_.flush();
  EXPECT_EQ(read_file(file()), before) << "a completion for an unknown id writes nothing";
}

TEST_F(OperationLog, CapIsPerRepository) {
  load();
  log_.append("/b", kFetch, true, "b", false);
  for (int i = 0; i < 251; ++i) log_.append("/a", kFetch, true, std::to_string(i), false);
  auto a = log_.read("/a");
  ASSERT_EQ(a.size(), 250u);
  EXPECT_EQ(a.front().output, "1") << "the oldest entry of the repository went";
  EXPECT_EQ(a.back().id, 252u);
  EXPECT_EQ(log_.read("/b").size(), 1u);
  // Paths are compared as exact texts.
  EXPECT_TRUE(log_.read("/A").empty());
  EXPECT_TRUE(log_.read("/a/").empty());
}

TEST_F(OperationLog, ClearKeepsOtherRepositoriesAndTheCounter) {
  load();
  log_.append("/a", kFetch, true, "", false);
  log_.append("/b", kFetch, true, "", false);
  ASSERT_TRUE(log_.clear("/a"));
  EXPECT_TRUE(log_.read("/a").empty());
  EXPECT_EQ(log_.read("/b").size(), 1u);
  log_.flush();
  std::filesystem::remove(file());
  ASSERT_TRUE(log_.clear("/nothing")) << "a clear with nothing to remove still writes";
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(log_.begin("/a", kFetch, false), 3u);
}

TEST_F(OperationLog, SecretsAreMaskedAndLongOutputIsCut) {
  load();
  log_.append("/r", {"fetch", "https://user:token@example.invalid/repo.git"}, false,
              "fatal: could not read from https://user:token@example.invalid/repo.git", false);
  GitOperationLogEntry entry = log_.read("/r")[0];
  EXPECT_EQ(entry.command, "git fetch https://***@example.invalid/repo.git");
  EXPECT_EQ(entry.output, "fatal: could not read from https://***@example.invalid/repo.git");
  log_.flush();
  EXPECT_EQ(read_file(file()).find("token"), std::string::npos);

  std::string head(kOperationOutputHeadBytes, 'h');
  std::string middle(100'000, 'm');
  std::string tail(kOperationOutputTailBytes, 't');
  std::string kept = stored_operation_output(head + middle + tail);
  EXPECT_EQ(kept, head + "\n... 100000 bytes of output omitted ...\n" + tail);
  EXPECT_EQ(stored_operation_output(head + tail), head + tail);
  // A cut never splits a character.
  std::string accented;
  while (accented.size() < 2 * (kOperationOutputHeadBytes + kOperationOutputTailBytes)) {
    accented += "\xc3\xa9";
  }
  EXPECT_TRUE(testing::split_nul(stored_operation_output("x" + accented)).size() == 1);
  std::string cut = stored_operation_output("x" + accented);
  EXPECT_EQ(cut.substr(cut.size() - 2), "\xc3\xa9");
}

TEST_F(OperationLog, RestartClosesPendingEntries) {
  std::filesystem::create_directories(file().parent_path());
  write_file(file(), R"({"version": 7, "entries": [
    {"id": 41, "repositoryPath": "/r", "command": "git fetch", "succeeded": false,
     "output": "Receiving objects: 55%", "finishedAt": 5, "automatic": true, "completed": false},
    {"id": 3, "repositoryPath": "/r", "command": "git push", "succeeded": false,
     "output": "", "finishedAt": 6, "automatic": false, "completed": false},
    {"id": 7, "repositoryPath": "/r", "command": "git pull", "succeeded": false,
     "output": "line\n", "finishedAt": 7, "completed": false},
    {"id": 9, "repositoryPath": "/r", "command": "git status", "succeeded": true,
     "output": "old", "finishedAt": 8, "unknown": [1, 2]}
  ]})");
  load();
  auto entries = log_.read("/r");
  ASSERT_EQ(entries.size(), 4u);
  const std::string interrupted(kInterruptedByRestart);
  EXPECT_EQ(interrupted.size(), 47u);
  EXPECT_EQ(entries[0].output, "Receiving objects: 55%\n" + interrupted);
  EXPECT_EQ(entries[1].output, interrupted);
  EXPECT_EQ(entries[2].output, "line\n" + interrupted);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(entries[i].completed);
    EXPECT_FALSE(entries[i].succeeded);
  }
  EXPECT_EQ(entries[0].finished_at, 5u) << "the time stays as it was";
  EXPECT_TRUE(entries[0].automatic);
  EXPECT_FALSE(entries[2].automatic);
  // An entry of an older writer without the two flags is a completed user operation.
  EXPECT_TRUE(entries[3].completed);
  EXPECT_FALSE(entries[3].automatic);
  EXPECT_EQ(entries[3].output, "old");

  std::string rewritten = read_file(file());
  EXPECT_TRUE(rewritten.starts_with("{\n  \"version\": 1,\n")) << rewritten;
  EXPECT_EQ(rewritten.find("unknown"), std::string::npos);
  EXPECT_EQ(log_.begin("/r", kFetch, false), 42u) << "next id: the largest in the file plus one";
}

TEST_F(OperationLog, AFileWithNothingPendingIsNotRewritten) {
  std::filesystem::create_directories(file().parent_path());
  const std::string text = R"([7, [[1, "/r", "git status", true, "", 0]]])";
  write_file(file(), text);
  load();
  EXPECT_EQ(read_file(file()), text);
  ASSERT_EQ(log_.read("/r").size(), 1u);
  EXPECT_TRUE(log_.read("/r")[0].completed);
  EXPECT_EQ(log_.begin("/r", kFetch, false), 2u);
}

TEST_F(OperationLog, UnreadableFilesAreSetAsideAndTheLogStartsEmpty) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"entries": [{"repositoryPath": "/r", "command": "git", "succeeded": true,
           "output": "", "finishedAt": 1}]})",
       "missing field `id`"},
      {"{\"version\": 1, \"version\": 1}", "duplicate field `version`"},
      {"{\"entries\": null}", "invalid type: null"},
      {"{\"entries\": []} x", "trailing characters"},
      {R"([1, [[1, "/r", "git", true, ""]]])", "invalid length 5"},
      {"\xff", "valid UTF-8"},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(file().parent_path());
    std::filesystem::remove(file().string() + ".corrupt");
    write_file(file(), c.text);
    testing::process_diagnostics();
    GitOperationLog log([] { return kNow; });
    ASSERT_TRUE(log.load(file())) << c.text;
    EXPECT_FALSE(std::filesystem::exists(file())) << c.text;
    EXPECT_EQ(read_file(file().string() + ".corrupt"), c.text);
    EXPECT_EQ(log.begin("/r", kFetch, false), 1u);
    std::string diagnostics = testing::process_diagnostics();
    std::string last = diagnostics.substr(diagnostics.rfind(" state_file_corrupt "));
    EXPECT_NE(last.find("file=" + file().string() + " moved_to=" + file().string() + ".corrupt"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find(c.reason), std::string::npos) << c.text << "\n" << last;
    if (c.reason != "valid UTF-8") {
      EXPECT_NE(last.find(" at line "), std::string::npos) << last;
    }
    std::filesystem::remove(file());
  }
}

TEST_F(OperationLog, ASecondSetAsideKeepsTheFirstAndTheLoadGoesOn) {
  std::filesystem::create_directories(file().parent_path());
  write_file(file().string() + ".corrupt", "first");
  write_file(file(), "{");
  GitOperationLog log([] { return kNow; });
  ASSERT_TRUE(log.load(file()));
  EXPECT_EQ(read_file(file().string() + ".corrupt"), "first");
  std::vector<std::string> stamped;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("git-operation-log.json.corrupt-")) stamped.push_back(name);
  }
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(read_file(file().parent_path() / stamped[0]), "{");
  EXPECT_EQ(log.begin("/r", kFetch, false), 1u);
}

// The folder of the file is a regular file: no write can succeed (this runs as root in CI,
// where permissions would not stop a write).
TEST_F(OperationLog, FailedWritesKeepTheLogWorking) {
  write_file(dir_ / "data", "a file where the folder should be");
  load();
  ::testing::internal::CaptureStderr();
  // Each change is flushed on its own, so that each failure is printed with its own text.
  auto id = log_.begin("/r", kFetch, false);
  log_.flush();
  log_.update_progress(id.value_or(0), "/r", "progress");
  log_.flush();
  log_.finish(id.value_or(0), "/r", true, "done");
  log_.flush();
  log_.append("/r", kFetch, true, "", false);
  log_.flush();
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(id) << "a failed write must not make the operation uncancellable";
  EXPECT_EQ(log_.read("/r").size(), 2u);
  EXPECT_EQ(log_.read("/r")[0].output, "done");
  for (const char* prefix :
       {"could not persist pending Git operation log: ",
        "could not update pending Git operation output: ", "could not update Git operation log: ",
        "could not persist Git operation log: "}) {
    EXPECT_NE(printed.find(prefix), std::string::npos) << prefix << "\n" << printed;
  }
  auto cleared = log_.clear("/r");
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error(), file().string() + ": Not a directory (os error 20)");
  EXPECT_TRUE(log_.read("/r").empty()) << "entries are gone from memory even when the write fails";
}

// Dropping the log writes what is still unwritten; a burst of changes ends in the last state.
TEST_F(OperationLog, TheLastStateReachesTheFile) {
  {
    GitOperationLog log([] { return kNow; });
    ASSERT_TRUE(log.load(file()));
    for (int i = 0; i < 300; ++i) log.append("/r", kFetch, true, std::to_string(i), false);
  }
  GitOperationLog reread([] { return kNow; });
  ASSERT_TRUE(reread.load(file()));
  auto entries = reread.read("/r");
  ASSERT_EQ(entries.size(), 250u);
  EXPECT_EQ(entries.back().output, "299");
  EXPECT_EQ(reread.begin("/r", kFetch, false), 301u);
}

TEST_F(OperationLog, BlockedAndDamagedFilesAreSetAsideAndTheLogGoesOn) {
  struct Case {
    const char* title;
    std::function<void(const std::filesystem::path& file)> before_load;
    std::function<void(const std::filesystem::path& file)> after_load;
    std::string set_aside;  // what the ".corrupt" name holds: "" for nothing, "/" for a folder
  };
  auto nothing = [](const std::filesystem::path&) {};
  const Case cases[] = {
      {"a folder as the file",
       [](const std::filesystem::path& file) {
         std::filesystem::create_directories(file / "inside");
       },
       nothing, "/"},
      {"a folder at the temp name",
       [](const std::filesystem::path& file) {
         std::filesystem::create_directories(file.string() + ".tmp/inside");
       },
       nothing, ""},
      {"damaged by another writer after the load", nothing,
       [](const std::filesystem::path& file) { write_file(file, "{\"entries\": ["); },
       "{\"entries\": ["},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::path file = dir / "git-operation-log.json";
    c.before_load(file);
    GitOperationLog log([] { return kNow; });
    ASSERT_TRUE(log.load(file)) << c.title;
    log.append("/r", kFetch, true, "first", false);
    log.flush();
    c.after_load(file);
    log.append("/r", kFetch, true, "second", false);
    log.flush();
    auto written = parse_operation_log(read_file(file));
    ASSERT_TRUE(written) << c.title << ": " << written.error();
    ASSERT_EQ(written->entries.size(), 2u) << c.title;
    EXPECT_EQ(written->entries[1].output, "second");
    std::filesystem::path aside = file.string() + ".corrupt";
    if (c.set_aside.empty()) {
      EXPECT_FALSE(std::filesystem::exists(aside)) << c.title;
    } else if (c.set_aside == "/") {
      EXPECT_TRUE(std::filesystem::is_directory(aside / "inside")) << c.title;
    } else {
      EXPECT_EQ(read_file(aside), c.set_aside) << c.title;
    }
  }
}

// Two logs of one file stand for two processes: the locks that keep ids apart belong to the
// open file, not to the process.
TEST_F(OperationLog, LogsSharingAFileKeepIdsApartAndSeeEachOthersEntries) {
  auto first = std::make_unique<GitOperationLog>([] { return kNow; });
  GitOperationLog second([] { return kNow; });
  ASSERT_TRUE(first->load(file()));
  ASSERT_TRUE(second.load(file()));
  auto running = first->begin("/r", kFetch, false);
  ASSERT_TRUE(running);
  second.append("/r", {"status"}, true, "from the second", false);
  first->flush();
  second.flush();
  auto seen_by_first = first->read("/r");
  ASSERT_EQ(seen_by_first.size(), 2u);
  EXPECT_NE(seen_by_first[0].id, seen_by_first[1].id);
  EXPECT_EQ(second.read("/r").size(), 2u);

  {
    // A third one starts while the first still runs its fetch: that entry stays pending.
    GitOperationLog third([] { return kNow; });
    ASSERT_TRUE(third.load(file()));
    auto entries = third.read("/r");
    ASSERT_EQ(entries.size(), 2u);
    for (const GitOperationLogEntry& entry : entries) {
      EXPECT_EQ(entry.completed, entry.id != *running) << entry.output;
    }
    std::set<std::uint64_t> ids = {entries[0].id, entries[1].id, *third.begin("/r", kFetch, false)};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(third.clear("/r"));
  }
  // The clear of the third took every entry of the repository out of the file.
  EXPECT_TRUE(second.read("/r").empty());

  // The first ends without finishing its new fetch, as a killed process would: the next start
  // closes that entry, as nobody holds its id any more.
  running = first->begin("/r", kFetch, false);
  first->flush();
  first.reset();
  GitOperationLog after([] { return kNow; });
  ASSERT_TRUE(after.load(file()));
  auto entries = after.read("/r");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, *running);
  EXPECT_TRUE(entries[0].completed);
  EXPECT_EQ(entries[0].output, std::string(kInterruptedByRestart));
}

TEST_F(OperationLog, ProcessesWritingAtOnceLoseNoEntry) {
  constexpr int kProcesses = 20;
  constexpr int kAppends = 4;
  auto statuses = testing::run_in_child_processes(kProcesses, [&](int index) {
    GitOperationLog log([] { return kNow; });
    if (!log.load(file())) return 1;
    auto id = log.begin("/r", kFetch, false);
    if (!id) return 2;
    for (int i = 0; i < kAppends; ++i) {
      log.append("/r", kFetch, true, fmt::format("{} {}", index, i), false);
    }
    log.update_progress(*id, "/r", "half way");
    log.finish(*id, "/r", true, fmt::format("{} fetched", index));
    return 0;  // the log writes what is left as it goes
  });
  EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
  GitOperationLog reread([] { return kNow; });
  ASSERT_TRUE(reread.load(file()));
  auto entries = reread.read("/r");
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kProcesses * (kAppends + 1)));
  std::set<std::uint64_t> ids;
  std::set<std::string> outputs;
  for (const GitOperationLogEntry& entry : entries) {
    ids.insert(entry.id);
    outputs.insert(entry.output);
    EXPECT_TRUE(entry.completed && entry.succeeded) << entry.output;
  }
  EXPECT_EQ(ids.size(), entries.size()) << "every id once";
  for (int index = 0; index < kProcesses; ++index) {
    EXPECT_TRUE(outputs.contains(fmt::format("{} fetched", index))) << index;
    for (int i = 0; i < kAppends; ++i)
      EXPECT_TRUE(outputs.contains(fmt::format("{} {}", index, i)));
  }
  EXPECT_EQ(testing::names_in(file().parent_path()),
            (std::set<std::string>{"git-operation-log.json", "git-operation-log.json.lock"}));
}

TEST_F(OperationLog, NothingHappensBeforeTheLoad) {
  EXPECT_EQ(log_.begin("/r", kFetch, false), std::nullopt);
  log_.append("/r", kFetch, true, "", false);
  EXPECT_TRUE(log_.read("/r").empty());
  EXPECT_TRUE(log_.clear("/r"));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace vellumark
