#include "agent_sessions/agent_session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "agent_sessions/agent_detection.h"
#include "agent_sessions/session_file_reads.h"
#include "agent_sessions/session_file_walk.h"
#include "session_store_fixture.h"

namespace vellumark::agent_sessions {
namespace {

namespace fs = std::filesystem;

using testing::kUuid;
using testing::ScopedEnvironment;
using testing::SessionStores;
using testing::write_file;

class SessionStore : public SessionStores {};

TEST_F(SessionStore, FoldersComeFromHomeProfileAndCodexHome) {
  const std::string home = "/home/h", profile = "/profile/p", codex = "/codex/c";
  // HOME goes before USERPROFILE, and an empty HOME counts as unset. CODEX_HOME moves the codex
  // store alone, and it does not stand in for a missing home: with neither home variable set,
  // codex has no store even when CODEX_HOME is given. Agent names match by exact case, so "Claude"
  // has no store.
  const struct {
    std::optional<std::string> home, profile, codex_home;
    std::string agent;
    std::optional<fs::path> store;
  } cases[] = {
      {home, profile, std::nullopt, "claude", fs::path(home) / ".claude/projects"},
      {home, std::nullopt, std::nullopt, "codex", fs::path(home) / ".codex/sessions"},
      {std::nullopt, profile, std::nullopt, "claude", fs::path(profile) / ".claude/projects"},
      {home, profile, codex, "codex", fs::path(codex) / "sessions"},
      {home, std::nullopt, codex, "claude", fs::path(home) / ".claude/projects"},
      {std::nullopt, std::nullopt, codex, "codex", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, "claude", std::nullopt},
      {home, std::nullopt, std::nullopt, "Claude", std::nullopt},
      {home, std::nullopt, std::nullopt, "gemini", std::nullopt},
      {"", profile, std::nullopt, "claude", fs::path(profile) / ".claude/projects"},
  };
  for (const auto& row : cases) {
    ScopedEnvironment home_env("HOME", row.home), profile_env("USERPROFILE", row.profile),
        codex_env("CODEX_HOME", row.codex_home);
    EXPECT_EQ(agent_session_store_dir(row.agent), row.store)
        << row.agent << " HOME=" << row.home.value_or("(unset)")
        << " CODEX_HOME=" << row.codex_home.value_or("(unset)");
  }
}

TEST_F(SessionStore, TheWalkStopsAt2048Files) {
  for (int folder = 0; folder < 3; ++folder) {
    fs::create_directories(claude_store() / ("p" + std::to_string(folder)));
  }
  // Each of the three folders gets 1000 files, fewer than the limit, so a count kept per folder
  // would let all 3000 through. The 2048 must be counted across the whole walk.
  for (int i = 0; i < 3000; ++i) {
    write_file(claude_store() / ("p" + std::to_string(i % 3)) / (std::to_string(i) + ".jsonl"), "");
  }
  EXPECT_EQ(collect_jsonl_files(claude_store()).size(), 2048U);
}

TEST_F(SessionStore, TheWalkGoesFourLevelsDeepAndFollowsNoLink) {
  fs::path store = claude_store();
  // a/b/c/d is four folders below the store and still read; e is the fifth and is not.
  fs::path four = write_session(store / "a/b/c/d/four.jsonl", {});
  write_session(store / "a/b/c/d/e/five.jsonl", {});
  fs::path top = write_session(store / "top.jsonl", {});
  write_session(store / "notes.JSONL", {});
  write_session(store / "notes.json", {});
  // The linked file lies outside the store under a name that would be collected, so following
  // either link would add an entry to the result.
  fs::path elsewhere = write_session(home_.path() / "elsewhere/linked.jsonl", {});
  fs::create_directory_symlink(home_.path() / "elsewhere", store / "folder-link");
  fs::create_symlink(elsewhere, store / "file-link.jsonl");
  // A folder whose name ends in .jsonl is walked like any other folder and is not itself returned
  // as a file.
  fs::path inside = write_session(store / "named.jsonl/inside.jsonl", {});

  auto found = collect_jsonl_files(store);
  // The walk promises no order here, so the result is sorted before it is compared with a list
  // already in path order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<fs::path>{four, inside, top}));
  EXPECT_TRUE(collect_jsonl_files(home_.path() / "no-such-store").empty());
}

TEST_F(SessionStore, TheStoreFolderItselfMayBeALink) {
  fs::path real = write_session(home_.path() / "kept/projects/p/s.jsonl", {});
  // Just the parent is created, since the link itself has to take the place of the store folder.
  fs::create_directories(claude_store().parent_path());
  fs::create_directory_symlink(home_.path() / "kept/projects", claude_store());
  // The path comes back through the link's name and not resolved to kept/projects, so callers can
  // go on comparing it with the store they asked for.
  EXPECT_EQ(collect_jsonl_files(claude_store()),
            (std::vector<fs::path>{claude_store() / "p/s.jsonl"}));
  (void)real;
}

TEST_F(SessionStore, RolloutIds) {
  fs::path store = codex_store();
  // A UUID in the file name is taken as it is written, upper case included. Otherwise the first
  // four lines are read, and payload.id goes before payload.session_id and the outer id. A numeric
  // sessionId makes its line yield nothing, even with a string session_id beside it, and the next
  // line is tried. A line that is no JSON ends the reading, while valid JSON without an id, such
  // as [1], is passed over.
  const struct {
    std::string name;
    std::vector<std::string> lines;
    std::optional<std::string> id;
  } cases[] = {
      {"rollout-2026-01-02T03-04-05-" + std::string(kUuid) + ".jsonl", {}, std::string(kUuid)},
      {"rollout-2026-01-02T03-04-05-0199A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B.jsonl",
       {},
       "0199A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B"},
      {"payload-id.jsonl", {R"({"payload":{"id":"p-1","session_id":"s"},"id":"x"})"}, "p-1"},
      {"numbers-first.jsonl",
       {R"({"sessionId":7,"session_id":"no"})", R"({"session_id":"second"})"},
       "second"},
      {"not-json-first.jsonl", {"{not json", R"({"id":"later"})"}, std::nullopt},
      {"fifth-line.jsonl", {"{}", "{}", "{}", "{}", R"({"id":"too-late"})"}, std::nullopt},
      {"fourth-line.jsonl", {"{}", "[1]", "{}", R"({"id":"in-time"})"}, "in-time"},
      {"short-uuid-" + std::string(kUuid.substr(1)) + ".jsonl", {}, std::nullopt},
  };
  for (const auto& row : cases) {
    fs::path path = store / row.name;
    // The UUID cases are never written: their ids come from the name alone.
    if (!row.lines.empty()) write_session(path, row.lines);
    EXPECT_EQ(codex_rollout_session_id(path), row.id) << row.name;
  }
  // For claude the id is the file name without its extension, and the file need not exist. A name
  // that is not valid UTF-8 gives no id.
  EXPECT_EQ(session_file_id(store / "ABC.jsonl", "claude"), "ABC");
  EXPECT_EQ(session_file_id(store / "b\xff.jsonl", "claude"), std::nullopt);
}

TEST_F(SessionStore, FindingAFileByIdIgnoresAsciiCaseOnly) {
  fs::path claude = write_session(claude_store() / "p/ABC-def.jsonl", {});
  // The search ignores ASCII case but returns the path as it is on disk. It compares whole ids:
  // abc-DEFG, one letter longer, finds nothing.
  EXPECT_EQ(collect_session_files(claude_store(), "claude", "abc-DEF"), claude);
  EXPECT_EQ(collect_session_files(claude_store(), "claude", "abc-DEFG"), std::nullopt);

  fs::path rollout =
      write_session(codex_store() / ("2026/01/02/rollout-x-" + std::string(kUuid) + ".jsonl"), {});
  std::string upper = "0199A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B";
  EXPECT_EQ(collect_session_files(codex_store(), "codex", upper), rollout);

  // A rollout without an id ends the search of its own folder only.
  write_session(codex_store() / "2026/01/02/aaa-no-id.jsonl", {"{}"});
  // This name holds no UUID, so the id has to come from the record.
  fs::path later = write_session(codex_store() / "2026/01/03/named.jsonl", {R"({"id":"wanted"})"});
  EXPECT_EQ(collect_session_files(codex_store(), "codex", "wanted"), later);
}

TEST_F(SessionStore, WholeReadsUpTo8MiBOfUtf8) {
  fs::path folder = claude_store();
  fs::create_directories(folder);
  // Exactly 8 MiB is still read. The content need not be JSON at this level, but it must be UTF-8:
  // a lone 0xE9 byte refuses the file. An empty file gives an empty text, which differs from no
  // text.
  const struct {
    std::string name;
    std::string bytes;
    bool read;
  } cases[] = {
      {"eight.jsonl", std::string(8UL * 1024 * 1024, 'a'), true},
      {"nine.jsonl", std::string(9UL * 1024 * 1024, 'a'), false},
      {"latin1.jsonl", "caf\xe9\n", false},
      {"empty.jsonl", "", true},
  };
  for (const auto& row : cases) {
    write_file(folder / row.name, row.bytes);
    auto text = read_session_file_bytes(folder / row.name);
    EXPECT_EQ(text.has_value(), row.read) << row.name;
    if (text) {
      EXPECT_EQ(text->size(), row.bytes.size()) << row.name;
    }
  }
  // The target is the empty file that was just read successfully, so the refusal can be due to
  // nothing but the link.
  fs::create_symlink(folder / "empty.jsonl", folder / "link.jsonl");
  EXPECT_EQ(read_session_file_bytes(folder / "link.jsonl"), std::nullopt);
  EXPECT_EQ(read_session_file_bytes(folder / "missing.jsonl"), std::nullopt);
  EXPECT_EQ(read_session_file_bytes(folder), std::nullopt);
}

TEST_F(SessionStore, AFifoNamedLikeASessionFileNeverBlocks) {
  fs::path fifo = codex_store() / "waiting.jsonl";
  fs::create_directories(codex_store());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits until a writer appears. The calls run on a thread of
  // their own so that the test can put a time limit on them, and the result is true when all five
  // give no answer.
  auto reads = std::async(std::launch::async, [&] {
    return !read_session_file_bytes(fifo) && !codex_rollout_session_id(fifo) &&
           !is_codex_subagent_rollout(fifo) && !read_codex_subagent_session(fifo, "p") &&
           !collect_session_files(codex_store(), "codex", "x");
  });
  // A future from std::async waits for its task in get() and in its destructor, so a stuck reader
  // must be released here or the test program would hang instead of failing.
  if (reads.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // A reader stuck in open() is let go by a writer, so the test ends with its failure.
    ADD_FAILURE() << "a read of the FIFO blocked";
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  }
  EXPECT_TRUE(reads.get());
}

TEST_F(SessionStore, CodexSubagentFacts) {
  auto first_line = [](std::string_view parent, std::string_view agent_path) {
    return std::string(R"({"type":"session_meta","payload":{"id":"child-1","parent_thread_id":")") +
           std::string(parent) + R"(","source":{"subagent":{"thread_spawn":{"agent_path":")" +
           std::string(agent_path) + R"("}}}}})";
  };
  // The label takes the last non-empty part of agent_path and turns '-' and '_' into spaces, so
  // agents/code-review_bot becomes "code review bot" and "///" leaves nothing to show. The parent
  // is compared by exact case. Being a subagent rollout is a separate question that ignores the
  // parent: the mere presence of the subagent key decides it, even with a null value.
  const struct {
    std::string name;
    std::string line;
    std::optional<std::string> label;
    bool subagent;
  } cases[] = {
      {"bot", first_line("parent", "agents/code-review_bot"), "Codex · code review bot", true},
      {"slashes", first_line("parent", "/a//b/"), "Codex · b", true},
      {"only-slashes", first_line("parent", "///"), std::nullopt, true},
      {"other-parent", first_line("Parent", "agents/bot"), std::nullopt, true},
      {"main", R"({"payload":{"id":"main","source":"cli"}})", std::nullopt, false},
      {"null-subagent", R"({"payload":{"source":{"subagent":null}}})", std::nullopt, true},
      {"not-json", "{", std::nullopt, false},
  };
  for (const auto& row : cases) {
    fs::path path = write_session(codex_store() / (row.name + ".jsonl"), {row.line});
    auto facts = read_codex_subagent_session(path, "parent");
    EXPECT_EQ(facts ? std::optional(facts->label) : std::nullopt, row.label) << row.name;
    if (facts) {
      EXPECT_EQ(facts->id, "child-1");
    }
    EXPECT_EQ(is_codex_subagent_rollout(path), row.subagent) << row.name;
  }
  EXPECT_FALSE(is_codex_subagent_rollout(codex_store() / "missing.jsonl"));
}

TEST_F(SessionStore, AvailableAgentsAreLookedUpOnlyWhenSwitchedOn) {
  fs::path claude = stand_in("claude", "exit 0\n");
  fs::path codex = stand_in("my-codex", "exit 0\n");
  auto settings = [](bool claude_on, std::string claude_path, bool codex_on,
                     std::string codex_path) {
    return contract::AgentDetectionSettings{{claude_on, std::move(claude_path)},
                                            {codex_on, std::move(codex_path)}};
  };
  // An empty or blank path means the default name is looked up on the search path. A bare name
  // such as my-codex is resolved there too and reported as a full path. An agent that is switched
  // off stays absent even when its path is valid.
  const struct {
    contract::AgentDetectionSettings settings;
    std::optional<std::string> claude, codex;
  } cases[] = {
      {settings(false, "", false, ""), std::nullopt, std::nullopt},
      {settings(true, "", true, ""), claude.string(), std::nullopt},
      {settings(true, " ", true, codex.string()), claude.string(), codex.string()},
      {settings(false, claude.string(), true, "my-codex"), std::nullopt, codex.string()},
  };
  for (const auto& row : cases) {
    AvailableAgents found = detect_available_agents(row.settings);
    EXPECT_EQ(found.claude, row.claude.has_value());
    EXPECT_EQ(found.claudePath, row.claude);
    EXPECT_EQ(found.codex, row.codex.has_value());
    EXPECT_EQ(found.codexPath, row.codex);
  }
}

}  // namespace
}  // namespace vellumark::agent_sessions
