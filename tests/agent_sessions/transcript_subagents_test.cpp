// The subagents of a polled session: their assistant items merged into the list, re-checked
// every fifth poll, searched for every 30 seconds or when the interface asks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_sessions/transcript_fixture.h"
#include "agent_sessions/transcript_poll.h"

namespace vellumark::testing {
namespace {

using agent_sessions::AgentMessage;
using agent_sessions::AgentSessionMessages;
using std::chrono::seconds;

// Builds one line of a Claude subagent's transcript: a JSON object and its line break, so that
// calls can be joined or appended to make a file. The two optional arguments add no key at all
// when they are left out.
std::string sidechain_line(const std::string& agent_id, const std::string& role,
                           const std::string& text, const std::string& timestamp,
                           const std::optional<std::string>& stop_reason = {},
                           const std::optional<std::string>& attribution = {}) {
  nlohmann::json record{{"isSidechain", true},    {"sessionId", "s1"},
                        {"agentId", agent_id},    {"type", role},
                        {"timestamp", timestamp}, {"message", {{"role", role}, {"content", text}}}};
  // The stop reason belongs inside the message, while the attribution below sits at the top of the
  // record.
  if (stop_reason) record["message"]["stop_reason"] = *stop_reason;
  if (attribution) record["attributionAgent"] = *attribution;
  return record.dump() + "\n";
}

// The part of a message these tests compare. The agent's id is left out, so the tests check it on
// the message itself.
struct Shown {
  std::string id;
  std::string text;
  // No value marks an item of the session itself; a subagent's item carries both a label and a
  // state.
  std::optional<std::string> label;
  std::optional<bool> active;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest prints a failed comparison through this operator. A state without a value prints as
// "-", which keeps it apart from "done".
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
  return out << shown.id << " " << shown.text << " " << shown.label.value_or("-") << " "
             << (shown.active ? (*shown.active ? "active" : "done") : "-");
}

// Keeps the order of the reply, so comparing two results checks the order of the items as well as
// their contents.
std::vector<Shown> shown(const AgentSessionMessages& reply) {
  std::vector<Shown> items;
  items.reserve(reply.messages.size());
  for (const AgentMessage& message : reply.messages) {
    items.push_back({message.id, message.text, message.agentLabel, message.agentActive});
  }
  return items;
}

// Every poll of a test goes through the same cache, so the count of polls and the revision carry
// over from one call to the next.
class TranscriptSubagentTest : public TranscriptStoreTest {
 protected:
  // With force set, the search for subagents does not wait for the fifth poll or for the 30
  // seconds.
  AgentSessionMessages poll(const std::string& agent, const std::string& id, bool force = false) {
    return agent_sessions::read_agent_session_transcript(&cache_, agent, id, {}, force);
  }
  // Four polls that only count, then the fifth, which checks the subagents.
  AgentSessionMessages fifth_poll(const std::string& agent, const std::string& id) {
    // A changed revision in one of these four polls means the subagents were checked too early.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(poll(agent, id).revision, revision_) << "poll " << i + 1;
    }
    AgentSessionMessages reply = poll(agent, id);
    // Only this helper moves the expected revision on. A direct poll that raises the revision
    // leaves it behind, so a later call of this helper would fail in its first four polls.
    revision_ = reply.revision;
    return reply;
  }
  // Starts at 1 because the first poll of a session answers with revision 1, and the tests make
  // that poll before they call fifth_poll.
  std::uint64_t revision_ = 1;
};

TEST_F(TranscriptSubagentTest, ClaudeSubagentsAreCheckedEveryFifthPollAndSearchedEvery30Seconds) {
  fs::path transcript = claude_transcript("s1");
  write_file(transcript, claude_line("user", "explore", "2026-12-16T10:00:00Z"));
  // The subagents' files lie beside the transcript, in a folder named after the session.
  fs::path subagents = transcript.parent_path() / "s1" / "subagents";
  fs::create_directories(subagents);
  // The user line is not listed but still takes index 0, so the answer becomes transcript-1. Its
  // attribution names the agent for the later lines too, and the label shows the first six
  // characters of the id: abcdef123 becomes abcdef.
  write_file(
      subagents / "agent-a.jsonl",
      sidechain_line("abcdef123", "user", "look around", "2026-12-16T10:00:01Z", {}, "Explorer") +
          sidechain_line("abcdef123", "assistant", "found it", "2026-12-16T10:00:02Z"));
  write_file(subagents / "notes.txt", "not a transcript");
  // A file of another session is no subagent of this one.
  write_file(
      subagents / "agent-x.jsonl",
      nlohmann::json{{"isSidechain", true}, {"sessionId", "s2"}, {"agentId", "x"}}.dump() + "\n");

  const Shown prompt{"transcript-0", "explore", std::nullopt, std::nullopt};
  const std::string explorer = "Claude · Explorer · abcdef";
  AgentSessionMessages first = poll("claude", "s1");
  EXPECT_EQ(first.revision, 1u);
  EXPECT_EQ(shown(first),
            (std::vector<Shown>{prompt,
                                {"subagent-abcdef123-transcript-1", "found it", explorer, true}}));
  EXPECT_EQ(first.messages[1].agentId, "abcdef123");

  // A new subagent is not looked for before 30 seconds have passed.
  write_file(subagents / "agent-b.jsonl",
             sidechain_line("b2", "assistant", "second helper", "2026-12-16T10:00:06Z"));
  // The fifth poll checks the known subagents only, and agent-a has not changed, so neither the
  // list nor the revision moves although agent-b.jsonl is already there.
  EXPECT_EQ(shown(fifth_poll("claude", "s1")), shown(first));

  // A known one that ended its turn is read again at the fifth poll.
  append_file(subagents / "agent-a.jsonl", sidechain_line("abcdef123", "assistant", "all done",
                                                          "2026-12-16T10:00:04Z", "end_turn"));
  AgentSessionMessages ended = fifth_poll("claude", "s1");
  EXPECT_EQ(ended.revision, 2u);
  EXPECT_EQ(shown(ended),
            (std::vector<Shown>{prompt,
                                {"subagent-abcdef123-transcript-1", "found it", explorer, false},
                                {"subagent-abcdef123-transcript-2", "all done", explorer, false}}));

  // The time alone triggers nothing: the four polls after it must still answer with revision 2,
  // and the fifth one searches.
  advance(seconds(30));
  AgentSessionMessages searched = fifth_poll("claude", "s1");
  EXPECT_EQ(searched.revision, 3u);
  // Stops the test here if the size is wrong, as the next check reads index 3.
  ASSERT_EQ(searched.messages.size(), 4u) << "recomputed, never duplicated";
  // Without an attribution the label says Agent, and an id shorter than six characters is shown
  // whole.
  EXPECT_EQ(shown(searched)[3],
            (Shown{"subagent-b2-transcript-0", "second helper", "Claude · Agent · b2", true}));

  // Asked for, the search runs at once.
  write_file(subagents / "agent-c.jsonl",
             sidechain_line("c3", "assistant", "third helper", "2026-12-16T10:00:07Z"));
  AgentSessionMessages forced = poll("claude", "s1", true);
  EXPECT_EQ(forced.revision, 4u);
  EXPECT_EQ(forced.messages.size(), 5u);
  EXPECT_EQ(forced.messages.back().text, "third helper");

  // A subagent whose file goes away leaves the list at the next check.
  fs::remove(subagents / "agent-c.jsonl");
  // Losing items raises the revision just as gaining them does.
  AgentSessionMessages removed = poll("claude", "s1", true);
  EXPECT_EQ(removed.revision, 5u);
  EXPECT_EQ(removed.messages.size(), 4u);
}

// A Codex child has a rollout file of its own in the same folder as its parent's, so the link
// between them is the parent_thread_id in its first record.
TEST_F(TranscriptSubagentTest, ACodexChildIsFoundByItsParentThreadAndLabelledByItsAgentPath) {
  const std::string parent = "019b2a3c-1111-7222-8333-444455556666";
  const std::string child = "019b2a3c-aaaa-7bbb-8ccc-ddddeeeeffff";
  fs::path folder = codex_folder();
  write_file(folder / ("rollout-2026-12-16T10-00-00-" + parent + ".jsonl"),
             nlohmann::json{{"type", "session_meta"}, {"payload", {{"id", parent}}}}.dump() + "\n" +
                 codex_line("user", "review this", "2026-12-16T10:00:00Z"));
  // The label comes from the last part of agent_path, with "-" and "_" turned into spaces:
  // agents/code-review_bot becomes "code review bot".
  auto meta = [&](const std::string& id, const std::string& parent_id) {
    return nlohmann::json{
               {"type", "session_meta"},
               {"payload",
                {{"id", id},
                 {"parent_thread_id", parent_id},
                 {"source",
                  {{"subagent", {{"thread_spawn", {{"agent_path", "agents/code-review_bot"}}}}}}}}}}
               .dump() +
           "\n";
  };
  // The session_meta record takes index 0, so the assistant's line is transcript-1. The child's
  // user line is left out of the list, and the task_complete event at the end makes the child
  // done.
  write_file(
      folder / ("rollout-2026-12-16T10-00-01-" + child + ".jsonl"),
      meta(child, parent) + codex_line("assistant", "looks fine", "2026-12-16T10:00:02Z") +
          codex_line("user", "not shown", "2026-12-16T10:00:03Z") +
          nlohmann::json{{"type", "event_msg"}, {"payload", {{"type", "task_complete"}}}}.dump() +
          "\n");
  // Differs from the child above in its parent, so only the parent's id can keep it out of the
  // reply.
  write_file(folder / "rollout-2026-12-16T10-00-02-019b2a3c-0000-7000-8000-000000000000.jsonl",
             meta("019b2a3c-0000-7000-8000-000000000000", "someone-else") +
                 codex_line("assistant", "other parent", "2026-12-16T10:00:04Z"));

  AgentSessionMessages reply = poll("codex", parent);
  EXPECT_EQ(reply.revision, 1u);
  EXPECT_EQ(shown(reply), (std::vector<Shown>{{"transcript-1", "review this", {}, {}},
                                              {"subagent-" + child + "-transcript-1", "looks fine",
                                               "Codex · code review bot", false}}));
  EXPECT_EQ(reply.messages[1].agentId, child);
}

}  // namespace
}  // namespace vellumark::testing
