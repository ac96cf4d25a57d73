// Polls of a session's transcript against a private home: the cached list and its revisions,
// the two-second rule on a clock the test moves, first loads after rewrites, and the limits of
// the cache.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_sessions/transcript_fixture.h"
#include "agent_sessions/transcript_poll.h"

namespace vellumark::testing {
namespace {

using agent_sessions::AgentSessionMessages;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Copies out the message texts alone, in reply order, so one comparison checks count and order
// together while ids and times stay out of it.
std::vector<std::string> texts(const AgentSessionMessages& reply) {
  std::vector<std::string> seen;
  seen.reserve(reply.messages.size());
  for (const auto& message : reply.messages) seen.push_back(message.text);
  return seen;
}

class TranscriptPollTest : public TranscriptStoreTest {
 protected:
  // Goes through the fixture's one cache, so successive polls in a test build on each other. An
  // empty `known` stands for an interface that has no revision yet, which is different from
  // passing 0.
  AgentSessionMessages poll(const std::string& id, std::optional<std::uint64_t> known = {},
                            bool force = false, const std::string& agent = "claude") {
    return agent_sessions::read_agent_session_transcript(&cache_, agent, id, known, force);
  }
};

TEST_F(TranscriptPollTest, AnUnchangedPollAnswersNoItemsForTheRevisionTheInterfaceHas) {
  fs::path file = claude_transcript("s1");
  write_file(file, claude_line("user", "fix the bug", "2026-12-16T10:00:00Z") +
                       claude_line("assistant", "done", "2026-12-16T10:00:05Z"));
  AgentSessionMessages first = poll("s1");
  EXPECT_EQ(first.revision, 1u);
  EXPECT_EQ(texts(first), (std::vector<std::string>{"fix the bug", "done"}));
  // The clock has not moved since the first poll, so these calls fall inside the two seconds and
  // are answered from the cached list.
  EXPECT_EQ(poll("s1", 1).revision, 1u);
  EXPECT_TRUE(poll("s1", 1).messages.empty());
  EXPECT_EQ(poll("s1").messages, first.messages);
  // Revision 7 was never given out. A known revision is matched for equality, not order: a number
  // above the current one still gets the whole list.
  EXPECT_EQ(poll("s1", 7).messages, first.messages);
}

// Walks the clock over the edge of the rule: at 1,999 ms the appended line is still unseen, and
// one more millisecond, exactly 2,000, is enough to read it.
TEST_F(TranscriptPollTest, AChangeIsReadTwoWholeSecondsAfterTheLastRead) {
  fs::path file = claude_transcript("s1");
  write_file(file, claude_line("user", "one", "2026-12-16T10:00:00Z"));
  ASSERT_EQ(poll("s1").revision, 1u);
  append_file(file, claude_line("assistant", "two", "2026-12-16T10:00:01Z"));
  advance(milliseconds(1999));
  // No known revision is passed, so the reply carries the cached items and the test can see that
  // "two" is missing from them.
  AgentSessionMessages cached = poll("s1");
  EXPECT_EQ(cached.revision, 1u);
  EXPECT_EQ(texts(cached), (std::vector<std::string>{"one"}));
  advance(milliseconds(1));
  // The reply to an outdated revision is the complete list, not just the new item: the interface
  // had 1, the list is now at 2, and both "one" and "two" come back.
  AgentSessionMessages read = poll("s1", 1);
  EXPECT_EQ(read.revision, 2u);
  EXPECT_EQ(texts(read), (std::vector<std::string>{"one", "two"}));

  // A half-written line adds nothing and raises nothing, until it is finished.
  std::string line = claude_line("assistant", "three", "2026-12-16T10:00:02Z");
  append_file(file, line.substr(0, 10));
  advance(seconds(2));
  // An empty reply to known revision 2 also proves that the revision did not move, since any other
  // current revision would have brought the whole list.
  EXPECT_TRUE(poll("s1", 2).messages.empty());
  // The other half arrives in a later read, yet "three" comes out whole. This works because the
  // read position stays at the start of an unfinished line instead of moving past its first 10
  // bytes.
  append_file(file, line.substr(10));
  advance(seconds(2));
  AgentSessionMessages finished = poll("s1", 2);
  EXPECT_EQ(finished.revision, 3u);
  EXPECT_EQ(texts(finished), (std::vector<std::string>{"one", "two", "three"}));
}

// "b" and "c" share the time 10:00:02, so the expected order also requires that equal times keep
// their order in the file, while "a", written after "b", moves ahead of it.
TEST_F(TranscriptPollTest, NewItemsAreOrderedByTheirTimeWithUntimedOnesFirst) {
  fs::path file = claude_transcript("s1");
  write_file(file, claude_line("user", "b", "2026-12-16T10:00:02Z") +
                       claude_line("user", "a", "2026-12-16T10:00:01Z") +
                       claude_line("user", "untimed") +
                       claude_line("user", "c", "2026-12-16T10:00:02Z"));
  EXPECT_EQ(texts(poll("s1")), (std::vector<std::string>{"untimed", "a", "b", "c"}));
}

// Each case loads two old lines at revision 1, changes the file so that reading on from the old
// position is impossible, and polls after two seconds. Where the file can still be read, the
// revision counts on to 2 and the old items are gone. A link answers as a missing file does, with
// revision 0 and no items.
TEST_F(TranscriptPollTest, ARewrittenShrunkHugelyGrownOrLinkedTranscriptIsLoadedAfresh) {
  struct Case {
    std::string name;
    void (*change)(const fs::path& file);
    std::uint64_t revision;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases{
      {"shrunk",
       [](const fs::path& file) { write_file(file, claude_line("user", "new")); },
       2,
       {"new"}},
      {"grown by over 32 MiB",
       [](const fs::path& file) {
         // The unread part is the filler plus a line, more than one read window, so it can't be
         // taken as an increment. The fresh load starts one window before the end of the file,
         // which falls inside the filler; the rest of that line is skipped, and only the line
         // after it gives an item.
         std::string filler(agent_sessions::kTranscriptReadWindow + 1, 'x');
         append_file(file, filler + "\n" + claude_line("user", "after the filler"));
       },
       2,
       {"after the filler"}},
      {"turned into a link",
       [](const fs::path& file) {
         // The content stays readable through the link and has even grown, so the empty reply can
         // only come from the path being a link.
         fs::path target = file.parent_path() / "elsewhere.txt";
         fs::rename(file, target);
         append_file(target, claude_line("user", "appended"));
         fs::create_symlink(target, file);
       },
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = claude_transcript("s1");
    write_file(file, claude_line("user", "old one") + claude_line("assistant", "old two"));
    // Every case reuses the id "s1", so each needs its own cache. With a shared one, the entry of
    // the case before would still be there and the first poll would not answer revision 1.
    agent_sessions::TranscriptCache cache([this] { return now_; });
    ASSERT_EQ(
        agent_sessions::read_agent_session_transcript(&cache, "claude", "s1", {}, false).revision,
        1u);
    c.change(file);
    advance(seconds(2));
    AgentSessionMessages reply =
        agent_sessions::read_agent_session_transcript(&cache, "claude", "s1", 1, false);
    EXPECT_EQ(reply.revision, c.revision);
    EXPECT_EQ(texts(reply), c.texts);
    fs::remove(file);
  }
}

// A real "s1" exists in the Claude store, so the rows for "Claude", "gemini" and "codex" fail
// because of the agent and not for want of a file.
TEST_F(TranscriptPollTest, BadIdsUnknownAgentsAndMissingFilesAnswerRevisionZero) {
  write_file(claude_transcript("s1"), claude_line("user", "hi"));
  for (const auto& [agent, id] :
       std::vector<std::pair<std::string, std::string>>{{"claude", ""},
                                                        {"claude", std::string(257, 'a')},
                                                        {"claude", "s.1"},
                                                        {"claude", "s 1"},
                                                        {"Claude", "s1"},
                                                        {"gemini", "s1"},
                                                        {"claude", "unknown"},
                                                        {"codex", "s1"}}) {
    AgentSessionMessages reply = poll(id, {}, false, agent);
    EXPECT_EQ(reply.revision, 0u) << agent << " " << id;
    EXPECT_TRUE(reply.messages.empty()) << agent << " " << id;
  }
  EXPECT_EQ(poll(std::string(256, 'a')).revision, 0u);
  // Only the id is matched without regard to case; the agent name "Claude" was refused above.
  EXPECT_EQ(poll("S1").revision, 1u) << "ids are found ignoring ASCII case";
}

// Brings s0 to revision 2 first, so that a later answer of 1 can only mean its entry was lost and
// loaded anew.
TEST_F(TranscriptPollTest, The33rdSessionEmptiesTheCacheAndKeysStartAgainAtRevisionOne) {
  fs::path first = claude_transcript("s0");
  write_file(first, claude_line("user", "one"));
  ASSERT_EQ(poll("s0").revision, 1u);
  append_file(first, claude_line("user", "two"));
  advance(seconds(2));
  ASSERT_EQ(poll("s0").revision, 2u);
  // With s0 this makes 32 sessions, s0 to s31, the most the cache holds at once.
  for (int i = 1; i < 32; ++i) {
    std::string id = "s" + std::to_string(i);
    write_file(claude_transcript(id), claude_line("user", id));
    ASSERT_EQ(poll(id).revision, 1u) << id;
  }
  // Still cached: the revision the interface has gives no items.
  EXPECT_TRUE(poll("s0", 2).messages.empty());
  write_file(claude_transcript("s32"), claude_line("user", "s32"));
  // s0 was polled just before this, so dropping only the least recently used entry would have
  // spared it. Its restart at revision 1 below shows that the whole cache is emptied, and that
  // this happens before s32 is stored.
  ASSERT_EQ(poll("s32").revision, 1u);
  AgentSessionMessages again = poll("s0", 2);
  EXPECT_EQ(again.revision, 1u);
  EXPECT_EQ(texts(again), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(poll("s32", 1).messages.empty()) << "the newest stays";
}

TEST_F(TranscriptPollTest, AListOver16MiBIsRepliedWholeButNeverCached) {
  fs::path file = claude_transcript("big");
  write_file(file, claude_line("user", "small"));
  ASSERT_EQ(poll("big").revision, 1u);
  EXPECT_TRUE(poll("big", 1).messages.empty()) << "a small list is cached";

  // Read as an increment: replied under the next revision, then the entry leaves the cache.
  std::string text(1'048'576, 'y');
  std::string lines;
  // Seventeen texts of 1 MiB come to 17,825,792 bytes, above the 16 MiB limit of 16,777,216 for a
  // cached list but well under the 32 MiB read window, so the growth is still read as an
  // increment.
  for (int i = 0; i < 17; ++i) lines += claude_line("assistant", text);
  append_file(file, lines);
  advance(seconds(2));
  AgentSessionMessages grown = poll("big", 1);
  EXPECT_EQ(grown.revision, 2u);
  EXPECT_EQ(grown.messages.size(), 18u);

  // Every poll is now a first load that starts the key again at 1 and replies the whole list,
  // whatever revision the interface has.
  for (int i = 0; i < 2; ++i) {
    AgentSessionMessages reply = poll("big", 1);
    EXPECT_EQ(reply.revision, 1u);
    EXPECT_EQ(reply.messages.size(), 18u);
  }
}

TEST_F(TranscriptPollTest, AnUnusableCacheIsPassedByAndEveryPollReadsAfresh) {
  write_file(claude_transcript("s1"), claude_line("user", "hi"));
  // An exception thrown inside the callback reaches the caller and leaves the cache unusable from
  // then on.
  EXPECT_THROW(cache_.with_entries([](agent_sessions::TranscriptEntries&) -> int {
    throw std::runtime_error("failed inside");
  }),
               std::runtime_error);
  for (int i = 0; i < 2; ++i) {
    // The known revision 0 equals the one replied, yet the items are sent: revision 0 marks a list
    // that is not cached, so it can't count as unchanged.
    AgentSessionMessages reply = poll("s1", 0);
    EXPECT_EQ(reply.revision, 0u);
    EXPECT_EQ(texts(reply), (std::vector<std::string>{"hi"}));
  }
  // Without a cache at all, the same.
  EXPECT_EQ(
      texts(agent_sessions::read_agent_session_transcript(nullptr, "claude", "s1", {}, false)),
      (std::vector<std::string>{"hi"}));
}

TEST_F(TranscriptPollTest, AFortyMiBTranscriptIsReadFromItsLast32MiBWithLinesCountedFromThere) {
  fs::path file = claude_transcript("large");
  {
    // The inner block closes the stream, so all bytes are in the file before its size is checked
    // and it is polled.
    std::ofstream out(file, std::ios::binary);
    // Every line is this one with its number written over the zeros (forty thousand records
    // written one by one take seconds under the sanitizers).
    const std::string model = claude_line("user", "line 000000");
    const std::size_t number_at = model.find("000000");
    std::string line;
    std::uint64_t written = 0;
    for (int i = 0; written < 41'943'040; ++i) {
      // A first line of 1,040 bytes, then lines of 1,000: byte 8,388,608 falls inside line
      // 8,388.
      line = model;
      line.replace(number_at, 6, fmt::format("{:06}", i));
      // The padding goes in before the last two bytes, the closing brace and the line feed. Spaces
      // are allowed there in JSON, so the record stays valid and its text unchanged.
      line.insert(line.size() - 2, std::string((i == 0 ? 1040 : 1000) - line.size(), ' '));
      out << line;
      written += line.size();
    }
  }
  // One line of 1,040 bytes and 41,942 of 1,000 make exactly 40 MiB. The start offset and the ids
  // expected below depend on this size.
  ASSERT_EQ(fs::file_size(file), 41'943'040u);
  AgentSessionMessages reply = poll("large");
  ASSERT_FALSE(reply.messages.empty());
  EXPECT_EQ(reply.messages.front().id, "transcript-0");
  EXPECT_EQ(reply.messages.front().text.substr(0, 11), "line 008389");
  // Numbering starts at 0 with the first whole line in the window, 8,389, so the last line,
  // 41,942, becomes transcript-33553.
  EXPECT_EQ(reply.messages.back().id, fmt::format("transcript-{}", 41'942 - 8'389));
}

}  // namespace
}  // namespace vellumark::testing
