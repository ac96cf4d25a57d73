/*
 * Checks the list of recent agent sessions: which files are listed, in what order, and which
 * title, last message and origin each one gets. The tests write session files into stores under a
 * temporary home folder, give them modification times relative to a constant present, and then ask
 * for the list. Search, limit, owned ids and the repository filter are passed per call, so one set
 * of files can serve several questions. Claude and Codex records differ in shape, and small
 * builders produce a record of either kind as one JSON line.
 */
#include "agent_sessions/recent_agent_sessions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "agent_sessions/session_file_walk.h"
#include "session_store_fixture.h"

namespace vellumark::agent_sessions {
namespace {

namespace fs = std::filesystem;

using testing::kUuid;
using testing::SessionStores;
using testing::write_file;

// The listing is told what time it is, so ages and cutoffs do not depend on when the tests run.
// Times are in milliseconds.
constexpr std::uint64_t kNow = 1'770'000'000'000;
// 24 * 60 * 60 * 1000 milliseconds.
constexpr std::uint64_t kDay = 86'400'000;

// Puts cwd at the top level of the record, where the listing finds the session's origin. Replies
// carry no cwd, so a session made of replies alone has no origin from them.
std::string claude_prompt(std::string_view text, std::string_view cwd = "/repo") {
  return nlohmann::json{{"type", "user"}, {"cwd", cwd}, {"message", {{"content", text}}}}.dump();
}
std::string claude_reply(std::string_view text) {
  return nlohmann::json{{"type", "assistant"}, {"message", {{"content", text}}}}.dump();
}
std::string codex_prompt(const nlohmann::json& content) {
  return nlohmann::json{{"type", "response_item"},
                        {"payload", {{"type", "message"}, {"role", "user"}, {"content", content}}}}
      .dump();
}

// Adds shortcuts for the Claude store and the listing call to the shared stores. A test that needs
// owned ids must fill owned_ before it calls list.
class RecentSessions : public SessionStores {
 protected:
  fs::path claude(const std::string& id, const std::vector<std::string>& records,
                  std::uint64_t modified = kNow - kDay, const std::string& project = "-repo") {
    fs::path path = write_session(claude_store() / project / (id + ".jsonl"), records);
    // Must come after the write, which stamps the file with the real current time.
    set_modified(path, modified);
    return path;
  }
  std::vector<AgentSessionSummary> list(std::string_view agent,
                                        std::optional<std::string_view> search = std::nullopt,
                                        std::optional<std::uint64_t> limit = std::nullopt,
                                        bool repo_only = false, std::string_view cwd = "/repo") {
    return list_recent_agent_sessions({agent, cwd, owned_, search, repo_only, limit}, kNow);
  }
  static std::vector<std::string> ids(const std::vector<AgentSessionSummary>& sessions) {
    std::vector<std::string> out;
    out.reserve(sessions.size());
    for (const auto& session : sessions) out.push_back(session.id);
    return out;
  }
  std::vector<std::string> owned_;
};

TEST_F(RecentSessions, TheLimitDefaultsTo50AndLiesBetween1And2048) {
  fs::create_directories(claude_store() / "-repo");
  // More files than the upper limit of 2048, so the row asking for 5000 shows the cap and not the
  // number of files.
  for (int i = 0; i < 2100; ++i) {
    write_file(claude_store() / "-repo" / ("s" + std::to_string(i) + ".jsonl"),
               claude_prompt("hello") + "\n");
  }
  const struct {
    std::optional<std::uint64_t> limit;
    // A limit of 0 is raised to 1 and does not mean an empty list or no limit.
    std::size_t listed;
  } cases[] = {{std::nullopt, 50}, {0, 1}, {5000, 2048}, {7, 7}};
  for (const auto& row : cases) {
    // 999999 marks the row without a limit in the failure message.
    EXPECT_EQ(list("claude", std::nullopt, row.limit).size(), row.listed)
        << row.limit.value_or(999999);
  }
}

TEST_F(RecentSessions, NewestFirstWithEqualTimesInWalkOrder) {
  claude("old", {claude_prompt("a")}, kNow - 3 * kDay);
  claude("new", {claude_prompt("b")}, kNow - kDay);
  claude("twin-a", {claude_prompt("c")}, kNow - 2 * kDay);
  claude("twin-b", {claude_prompt("d")}, kNow - 2 * kDay);
  // Directory order differs between file systems, so the expected order of the twins is taken from
  // the walk itself. Their equal times must leave that order untouched.
  std::vector<std::string> twins;
  for (const fs::path& path : collect_jsonl_files(claude_store())) {
    if (path.stem().string().starts_with("twin")) twins.push_back(path.stem().string());
  }
  EXPECT_EQ(ids(list("claude")), (std::vector<std::string>{"new", twins[0], twins[1], "old"}));
  EXPECT_TRUE(list("gemini").empty());
}

// Each block of 150 replies is over 150,000 bytes, which keeps the middle prompt far from both
// ends of the file. Reading just the head and the tail therefore finds the first and the latest
// prompt and never the middle one.
TEST_F(RecentSessions, TitleFromTheHeadAndLastMessageFromTheTailOfALargeFile) {
  std::string filler(1000, 'x');
  std::vector<std::string> records{claude_prompt("first prompt")};
  for (int i = 0; i < 150; ++i) records.push_back(claude_reply(filler));
  records.push_back(claude_prompt("a prompt in the middle"));
  for (int i = 0; i < 150; ++i) records.push_back(claude_reply(filler));
  records.push_back(claude_prompt("latest prompt"));
  claude("large", records);
  ASSERT_GT(fs::file_size(claude_store() / "-repo/large.jsonl"), 300'000U);

  // Without prompts at the ends, the middle one is still in the file but goes unseen, so title and
  // last message both fall back to the session's id.
  records.front() = claude_reply("no prompt");
  records.back() = claude_reply("no prompt");
  claude("middle-only", records, kNow - 2 * kDay);

  auto sessions = list("claude");
  ASSERT_EQ(sessions.size(), 2U);
  EXPECT_EQ(sessions[0].title, "first prompt");
  EXPECT_EQ(sessions[0].lastMessage, "latest prompt");
  EXPECT_EQ(sessions[0].origin, "/repo");
  EXPECT_EQ(sessions[0].updatedAt, kNow - kDay);
  EXPECT_EQ(sessions[1].title, "middle-only");
  EXPECT_EQ(sessions[1].lastMessage, "middle-only");
}

// A title of "ID" in a row stands for the session's own id, the fallback when no record gives a
// prompt. Compact summaries, messages from a peer, injected text and blank text are passed over.
// Origins must be absolute: the Codex row skips "relative" and takes "/work" from the later
// record.
TEST_F(RecentSessions, PromptPreviewsByAgent) {
  const struct {
    std::string agent;
    std::vector<std::string> records;
    std::string title, last;
    std::optional<std::string> origin;
  } cases[] = {
      {"claude",
       {R"({"type":"user","isCompactSummary":true,"message":{"content":"summary"}})",
        R"({"type":"user","origin":{"kind":"peer"},"message":{"content":"from a peer"}})"},
       "ID",
       "ID",
       std::nullopt},
      {"claude",
       {R"({"type":"user","message":{"content":[{"type":"text","text":"one"},{"type":"image"},{"type":"text","text":"two"}]}})",
        R"({"type":"user","message":{"content":"<system-reminder> injected"}})",
        R"({"type":"user","message":{"content":"   "}})",
        R"({"type":"user","message":{"cwd":"/from/message","content":"[message from user] fix   the build"}})"},
       "onetwo",  // the line feed joining the parts is removed, not replaced
       "fix the build",
       "/from/message"},
      {"codex",
       {R"({"type":"session_meta","payload":{"cwd":"relative"}})",
        R"({"type":"turn_context","payload":{"cwd":"/work"}})",
        codex_prompt(
            nlohmann::json::array({{{"type", "input_text"}, {"text", "<environment_context>x"}},
                                   {{"type", "input_text"}, {"text", 5}},
                                   {{"type", "input_text"}, {"content", "from content"}}})),
        codex_prompt("plain string"),
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":"no"}})"},
       "from content",
       "plain string",
       "/work"},
  };
  for (const auto& row : cases) {
    // Each row writes one file into the same home folder, so the previous row's stores must go or
    // the count of one would fail.
    fs::remove_all(home_.path() / ".claude");
    fs::remove_all(home_.path() / ".codex");
    // The Codex records hold no id here, so the id has to come from the UUID in the file name.
    fs::path path = row.agent == "claude"
                        ? claude_store() / "-repo" / "ID.jsonl"
                        : codex_store() / "2026" / ("rollout-" + std::string(kUuid) + ".jsonl");
    write_session(path, row.records);
    auto sessions = list(row.agent);
    ASSERT_EQ(sessions.size(), 1U) << row.title;
    std::string id = row.agent == "claude" ? "ID" : std::string(kUuid);
    EXPECT_EQ(sessions[0].id, id);
    EXPECT_EQ(sessions[0].title, row.title == "ID" ? id : row.title);
    EXPECT_EQ(sessions[0].lastMessage, row.last == "ID" ? id : row.last);
    EXPECT_EQ(sessions[0].origin, row.origin) << row.title;
  }
}

// The word sits in a reply in "recent", so looking at prompts alone would not find it. The cutoff
// is inclusive: "edge" is exactly seven days old and matches, while "old" at eight days does not.
// "large" is passed over for its size of more than 9 MiB, although its first record has the word.
TEST_F(RecentSessions, ASearchReadsWholeFilesOfTheLastSevenDays) {
  claude("recent", {claude_prompt("hello"), claude_reply("we will REFACTOR this")}, kNow - kDay);
  claude("old", {claude_prompt("hello"), claude_reply("refactor later")}, kNow - 8 * kDay);
  claude("edge", {claude_prompt("refactor at the cutoff")}, kNow - 7 * kDay);
  std::vector<std::string> large{claude_prompt("refactor")};
  large.push_back(claude_reply(std::string(9UL * 1024 * 1024, 'y')));
  claude("large", large, kNow - kDay);
  claude("other", {claude_prompt("unrelated")}, kNow);

  const struct {
    std::string search;
    std::vector<std::string> ids;
  } cases[] = {
      {"Refactor", {"recent", "edge"}},
      {"  refactor\t", {"recent", "edge"}},
      {"   ", {"other", "recent", "large", "edge", "old"}},
      {std::string(257, 'r'), {}},
      {std::string(256, 'r'), {}},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(ids(list("claude", row.search)), row.ids) << "\"" << row.search.substr(0, 20);
  }
  EXPECT_EQ(ids(list("claude")),
            (std::vector<std::string>{"other", "recent", "large", "edge", "old"}));
}

// A search that is a UUID is matched without regard to case against session ids, and the seven-day
// window does not apply: the rollout is 30 days old and still found.
TEST_F(RecentSessions, AUuidSearchGoesStraightToTheSessionFile) {
  std::string upper = "0199A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B";
  fs::path rollout =
      write_session(codex_store() / "2026/01" / ("rollout-1-" + std::string(kUuid) + ".jsonl"),
                    {codex_prompt("the prompt")});
  set_modified(rollout, kNow - 30 * kDay);
  // Mentions a different UUID in its text. Searching for that one finds nothing, since the
  // contents are not searched in this case.
  write_session(codex_store() / "2026/01/rollout-mentions.jsonl",
                {R"({"payload":{"id":"mentions"}})",
                 codex_prompt("about 0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4aff")});

  auto found = list("codex", upper, 0);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].id, kUuid);
  EXPECT_EQ(found[0].title, "the prompt");
  EXPECT_EQ(found[0].updatedAt, kNow - 30 * kDay);
  EXPECT_TRUE(list("codex", "0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4aff").empty());
  // The rollout's records have no cwd, so the repository filter has nothing to compare and drops
  // the session.
  EXPECT_TRUE(list("codex", upper, std::nullopt, true, "/repo").empty()) << "no origin recorded";
}

// The two invalid ids at the front do not use up places: of the 300 valid ones, s0 to s255 are
// marked and s256 is the first that is not. Sessions past the bound are still listed, just not as
// owned.
TEST_F(RecentSessions, OnlyTheFirst256ValidOwnedIdsCount) {
  fs::create_directories(claude_store() / "-repo");
  owned_.emplace_back("has blank");
  owned_.emplace_back(std::string(257, 'a'));
  for (int i = 0; i < 300; ++i) {
    std::string id = "s" + std::to_string(i);
    owned_.push_back(id);
    write_file(claude_store() / "-repo" / (id + ".jsonl"), claude_prompt("p") + "\n");
  }
  write_file(claude_store() / "-repo/has blank.jsonl", claude_prompt("p") + "\n");
  std::set<std::string> marked;
  std::size_t listed = 0;
  // 400 lies above the number of files, so the limit cannot hide a session from the count.
  for (const auto& session : list("claude", std::nullopt, 400)) {
    ++listed;
    if (session.owned) marked.insert(session.id);
  }
  EXPECT_EQ(listed, 300U) << "the file whose stem holds a blank has no valid id";
  EXPECT_EQ(marked.size(), 256U);
  EXPECT_TRUE(marked.contains("s255"));
  EXPECT_FALSE(marked.contains("s256"));
}

// "/Repo" differs in one letter's case and is left out, and so is a session without an origin.
TEST_F(RecentSessions, RepositoryOnlyComparesTheOriginByteForByte) {
  claude("mine", {claude_prompt("a", "/repo")});
  claude("case", {claude_prompt("b", "/Repo")});
  claude("none", {R"({"type":"user","message":{"content":"c"}})"});
  EXPECT_EQ(ids(list("claude", std::nullopt, std::nullopt, true, "/repo")),
            (std::vector<std::string>{"mine"}));
}

// Claude's observer sessions are recognized by their project folder and left out even though this
// one is the newest. A Codex rollout is a child when its source is an object with "subagent"; a
// plain string such as "cli" is an ordinary session.
TEST_F(RecentSessions, ObserverFoldersAndSubagentRolloutsAreLeftOut) {
  claude("observer", {claude_prompt("o")}, kNow, "-x-claude-mem-observer-sessions-y");
  claude("kept", {claude_prompt("k")});
  write_session(codex_store() / "2026/rollout-child.jsonl",
                {R"({"payload":{"id":"child","source":{"subagent":{"thread_spawn":{}}}}})"});
  write_session(codex_store() / "2026/rollout-main.jsonl",
                {R"({"payload":{"id":"main","source":"cli"}})", codex_prompt("go")});
  EXPECT_EQ(ids(list("claude")), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(ids(list("codex")), (std::vector<std::string>{"main"}));
}

TEST_F(RecentSessions, BytesThatAreNoUtf8) {
  claude("small", {claude_prompt("ok")});
  // The byte 0xE9 followed by a line feed is not valid UTF-8, and that costs the whole small file
  // its place, even though the next line is a good prompt.
  write_file(claude_store() / "-repo/small.jsonl", "caf\xe9\n" + claude_prompt("ok") + "\n");
  std::vector<std::string> records{claude_prompt("head")};
  for (int i = 0; i < 300; ++i) records.push_back(claude_reply(std::string(1000, 'z')));
  // In a large file the bad line is skipped by itself, so the prompt right after it still becomes
  // the last message.
  records.push_back("\xff\xfe");
  records.push_back(claude_prompt("tail"));
  claude("large", records);
  auto sessions = list("claude");
  ASSERT_EQ(ids(sessions), (std::vector<std::string>{"large"})) << "a small file must be UTF-8";
  EXPECT_EQ(sessions[0].lastMessage, "tail");
}

}  // namespace
}  // namespace vellumark::agent_sessions
