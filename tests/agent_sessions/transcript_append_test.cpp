// A real process appends to a transcript, some lines in two writes with a pause, while the
// test polls it: every item appears once, whole, in order.
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent_sessions/transcript_fixture.h"
#include "agent_sessions/transcript_poll.h"
#include "support/run_program.h"

namespace vellumark::testing {
namespace {

using agent_sessions::AgentSessionMessages;

constexpr int kLines = 40;

std::string line_text(int i) { return fmt::format("line {} of the answer, end", i); }

std::string line_of(int i) {
  return claude_line("assistant", line_text(i), fmt::format("2026-12-16T10:{:02}:00Z", i));
}

// Texts without a single quote.
std::string shell_word(std::string_view text) { return "'" + std::string(text) + "'"; }

// The writer: one line cut in two around a handshake with the test, then every line, half of
// them in two writes with a pause between.
std::string writer_script(const fs::path& file, const fs::path& go) {
  std::string target = shell_word(file.string());
  std::string held = claude_line("user", "a prompt written in two halves", "2026-12-16T09:59:00Z");
  std::string script = fmt::format(
      "printf '%s' {} >> {}; echo half; while [ ! -e {} ]; do sleep 0.01; done; "
      "printf '%s' {} >> {}; echo whole; ",
      shell_word(held.substr(0, 25)), target, shell_word(go.string()), shell_word(held.substr(25)),
      target);
  for (int i = 0; i < kLines; ++i) {
    std::string line = line_of(i);
    if (i % 2 == 0) {
      script += fmt::format("printf '%s' {} >> {}; ", shell_word(line), target);
    } else {
      script +=
          fmt::format("printf '%s' {} >> {}; sleep 0.02; printf '%s' {} >> {}; ",
                      shell_word(line.substr(0, 30)), target, shell_word(line.substr(30)), target);
    }
  }
  return script + "echo end";
}

class TranscriptAppendTest : public TranscriptStoreTest {};

TEST_F(TranscriptAppendTest, PollsWhileAProcessAppendsSeeEveryItemOnceAndNeverHalfALine) {
  fs::path file = claude_transcript("live");
  write_file(file, claude_line("user", "start", "2026-12-16T09:58:00Z"));
  auto poll = [&](std::optional<std::uint64_t> known) {
    advance(std::chrono::seconds(2));
    return agent_sessions::read_agent_session_transcript(&cache_, "claude", "live", known, false);
  };
  AgentSessionMessages shown = poll({});
  ASSERT_EQ(shown.revision, 1u);

  StartedProgram writer({"/bin/sh", "-c", writer_script(file, home_ / "go")});
  ASSERT_EQ(writer.read_line(), "half");
  AgentSessionMessages during = poll(shown.revision);
  EXPECT_EQ(during.revision, 1u);
  EXPECT_TRUE(during.messages.empty()) << "half a line is no item";
  write_file(home_ / "go", "");
  ASSERT_EQ(writer.read_line(), "whole");
  shown = poll(shown.revision);
  ASSERT_EQ(shown.revision, 2u);
  // The writer goes on at once, so later lines may be there too.
  ASSERT_GE(shown.messages.size(), 2u);
  EXPECT_EQ(shown.messages[1].text, "a prompt written in two halves");

  std::set<std::string> whole_texts{"start", "a prompt written in two halves"};
  for (int i = 0; i < kLines; ++i) whole_texts.insert(line_text(i));
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (shown.messages.size() < 2 + kLines && std::chrono::steady_clock::now() < give_up) {
    AgentSessionMessages reply = poll(shown.revision);
    if (reply.messages.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    ASSERT_GT(reply.revision, shown.revision);
    std::set<std::string> ids;
    for (const auto& message : reply.messages) {
      EXPECT_TRUE(whole_texts.contains(message.text)) << message.text;
      EXPECT_TRUE(ids.insert(message.id).second) << "twice: " << message.id;
    }
    shown = std::move(reply);
  }
  EXPECT_EQ(writer.read_line(), "end");
  ASSERT_EQ(shown.messages.size(), 2u + kLines);
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(shown.messages[2 + i].text, line_text(i));
}

}  // namespace
}  // namespace vellumark::testing
