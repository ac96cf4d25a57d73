/*
 * Drives the search for a folder's latest agent session against real files in a home folder of the
 * test's own. Most tests write session files through claude_session, which fixes their change
 * times, and then ask latest with a folder and a start time. The answer turns on the folder, the
 * change times, the walk order when times are equal, and the records inside the files. The last
 * test leaves times aside and asks whether an id exists in either agent's store.
 */
#include "agent_sessions/session_lookup.h"

#include <gtest/gtest.h>

#include "agent_sessions/session_file_walk.h"
#include "session_store_fixture.h"

namespace vellumark::agent_sessions {
namespace {

namespace fs = std::filesystem;

using testing::SessionStores;
using testing::write_file;

// Milliseconds since 1970, the unit set_modified splits into seconds and nanoseconds. It is a
// whole second, so kStart + 1 differs from it by one millisecond alone.
constexpr std::uint64_t kStart = 1'760'000'000'000;

class SessionLookup : public SessionStores {
 protected:
  // The lookup refuses a folder that does not exist, so repo() has to be on disk before any test
  // asks for it.
  SessionLookup() { fs::create_directories(repo()); }
  fs::path repo() const { return home_.path() / "repo"; }
  static std::string claude_record(const fs::path& cwd, std::string_view id) {
    // The path and the id go into the JSON unescaped, so a quote or a backslash in either would
    // break the record.
    return R"({"type":"user","cwd":")" + cwd.string() + R"(","sessionId":")" + std::string(id) +
           R"("})";
  }
  fs::path claude_session(const std::string& name, const std::vector<std::string>& records,
                          std::uint64_t modified) {
    fs::path path = write_session(claude_store() / "-repo" / (name + ".jsonl"), records);
    // The time is set after the write, because writing the file would move its change time to now.
    set_modified(path, modified);
    return path;
  }
  std::optional<std::string> latest(std::string_view cwd, std::uint64_t after = kStart) const {
    return find_latest_agent_session("claude", cwd, after);
  }
};

TEST_F(SessionLookup, TheFolderMustBeAnExistingAbsoluteOne) {
  write_file(home_.path() / "plain-file", "");
  const std::string repo = this->repo().string();
  const std::string long_folder = "/" + std::string(4096, 'a');
  for (const std::string& cwd :
       {long_folder, std::string(), std::string("repo"), (home_.path() / "plain-file").string(),
        repo + "\tx", (home_.path() / "missing").string()}) {
    claude_session("s", {claude_record(cwd, "found")}, kStart);
    EXPECT_EQ(latest(cwd), std::nullopt) << cwd.substr(0, 80);
  }
  // The rounds above overwrite this same s.jsonl. Finding it now, with an existing folder, shows
  // that the file's place and time were not what made them fail.
  claude_session("s", {claude_record(repo, "found")}, kStart);
  EXPECT_EQ(latest(repo), "found");
}

TEST_F(SessionLookup, OnlyFilesChangedSinceTheStartCount) {
  claude_session("s", {claude_record(repo(), "at-start")}, kStart);
  EXPECT_EQ(latest(repo().string(), kStart), "at-start");
  // The bound is inclusive: a file changed exactly at the start counts, and one millisecond later
  // it is too old.
  EXPECT_EQ(latest(repo().string(), kStart + 1), std::nullopt);
}

TEST_F(SessionLookup, TheNewestCandidateWinsAndEqualTimesGoToTheLaterFile) {
  claude_session("old", {claude_record(repo(), "old")}, kStart + 10);
  claude_session("new", {claude_record(repo(), "new")}, kStart + 20);
  EXPECT_EQ(latest(repo().string()), "new");

  claude_session("twin", {claude_record(repo(), "twin")}, kStart + 20);
  auto walk = collect_jsonl_files(claude_store());
  std::string later;
  // The order in which a folder lists its files is not fixed, so the expected winner is taken from
  // the walk itself: the last of the two twins it yields.
  for (const fs::path& path : walk) {
    if (path.stem() == "new" || path.stem() == "twin") later = path.stem().string();
  }
  EXPECT_EQ(latest(repo().string()), later);
}

TEST_F(SessionLookup, TheRecordOfTheFolderNamesTheSession) {
  const std::string cwd = repo().string();
  // Folders must match exactly, so a subfolder does not count. A top-level cwd that is no string
  // hides the one in the payload. A numeric sessionId skips its record without trying "id",
  // whereas a string id with a forbidden byte gives up the whole file, even though a valid record
  // follows.
  const struct {
    std::string name;
    std::vector<std::string> records;
    std::optional<std::string> id;
  } cases[] = {
      {"second-record",
       {R"({"type":"summary","sessionId":"early"})", claude_record(cwd, "second")},
       "second"},
      {"codex-payload",
       {R"({"type":"session_meta","payload":{"cwd":")" + cwd + R"(","id":"payload-id"}})"},
       "payload-id"},
      {"other-folder", {claude_record(cwd + "/sub", "other")}, std::nullopt},
      {"cwd-not-string",
       {R"({"cwd":7,"payload":{"cwd":")" + cwd + R"("},"id":"x"})"},
       std::nullopt},
      {"id-not-string-then-named",
       {R"({"cwd":")" + cwd + R"(","sessionId":5,"id":"skipped"})", claude_record(cwd, "next")},
       "next"},
      {"dot-rules-the-file-out",
       {R"({"cwd":")" + cwd + R"(","sessionId":"a.b"})", claude_record(cwd, "valid")},
       std::nullopt},
      {"crlf-and-junk", {"not json\r", claude_record(cwd, "crlf") + "\r"}, "crlf"},
  };
  for (const auto& row : cases) {
    // All rows use the same change time, so a file left from the previous row would compete with
    // this one.
    fs::remove_all(claude_store());
    claude_session(row.name, row.records, kStart);
    EXPECT_EQ(latest(cwd), row.id) << row.name;
  }
}

TEST_F(SessionLookup, OnlyThe128NewestFilesAreRead) {
  for (int i = 0; i < 200; ++i) {
    fs::path other = home_.path() / ("other" + std::to_string(i));
    claude_session("o" + std::to_string(i), {claude_record(other, "o" + std::to_string(i))},
                   kStart + 1000 - static_cast<std::uint64_t>(i));
  }
  // Newer than all but 149 of the others: the 150th newest, beyond the 128 read.
  fs::path mine = claude_session("mine", {claude_record(repo(), "mine")}, kStart + 1000 - 149);
  EXPECT_EQ(latest(repo().string()), std::nullopt);
  // Now 99 files are newer and one has the same time, which puts this file 100th or 101st, inside
  // the 128 whichever way the tie goes.
  set_modified(mine, kStart + 1000 - 99);
  EXPECT_EQ(latest(repo().string()), "mine");
}

TEST_F(SessionLookup, ExistenceGoesByTheExactId) {
  // Both files are empty, so the ids can come from nowhere but the file names.
  write_session(claude_store() / "-elsewhere/abc.jsonl", {});
  write_session(codex_store() / "2026/01/rollout-1-0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl", {});
  const struct {
    std::string agent;
    std::string id;
    bool exists;
  } cases[] = {
      {"claude", "abc", true},
      {"claude", "ABC", false},
      {"claude", "ab c", false},
      {"claude", std::string(257, 'a'), false},
      {"gemini", "abc", false},
      {"codex", "0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", true},
      {"codex", "0199A1B2-c3d4-7e5f-8a9b-0c1d2e3f4a5b", false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(agent_session_exists(row.agent, row.id), row.exists)
        << row.agent << " " << row.id.substr(0, 40);
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
