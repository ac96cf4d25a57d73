// The transcript poll through the dispatcher, as the window calls it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "agent_sessions/transcript_fixture.h"
#include "commands/dispatch_support.h"
#include "terminal/terminal_manager.h"

namespace vellumark::testing {
namespace {

class TranscriptCommandTest : public TranscriptStoreTest {
 protected:
  TranscriptCommandTest() { state_->terminals = std::make_shared<terminal::TerminalManager>(); }

  std::future<CommandOutcome> dispatch(std::string_view arguments) {
    auto payload = records::CommandPayload::from_text(arguments);
    EXPECT_TRUE(payload.has_value()) << arguments;
    auto reply = std::make_shared<PromiseReply>();
    auto answer = reply->answer();
    EXPECT_TRUE(dispatcher_.dispatch({"read_agent_session_messages", std::move(*payload), reply}));
    return answer;
  }

  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  BlockingPool pool_;
  CommandDispatcher dispatcher_{{std::make_shared<platform::HeadlessShell>("/tmp", "/tmp"), state_},
                                all_command_handlers(),
                                pool_};
};

TEST_F(TranscriptCommandTest, RepliesTheItemsOnceAndThenOnlyTheRevision) {
  write_file(claude_transcript("s1"), claude_line("user", "hello", "2026-12-16T10:00:00Z"));
  EXPECT_EQ(dispatch(R"({"agent":"claude","sessionId":"s1"})").get(),
            R"({"revision":1,"messages":[{"id":"transcript-0","role":"user","text":"hello",)"
            R"("activityKind":null,"activityTitle":null,"activityDetail":null,)"
            R"("activityOutput":null,"activityStatus":null,"activityFiles":[],"imagePaths":[],)"
            R"("agentLabel":null,"agentId":null,"agentActive":null,)"
            R"("occurredAt":"2026-12-16T10:00:00Z"}]})");
  EXPECT_EQ(dispatch(R"({"agent":"claude","sessionId":"s1","knownRevision":1,)"
                     R"("forceSubagentScan":null})")
                .get(),
            R"({"revision":1,"messages":[]})");
  // An id no agent could have written is an empty transcript, not a refused call.
  for (const std::string& id :
       {std::string("../s1"), std::string(257, 'a'), std::string("s1\\ns2")}) {
    EXPECT_EQ(dispatch(R"({"agent":"claude","sessionId":")" + id + R"("})").get(),
              R"({"revision":0,"messages":[]})")
        << id;
  }
}

// The window's thread dispatches and goes on painting while a load waits or reads: the poll
// is held here on the cache's lock, and the dispatch still returns.
TEST_F(TranscriptCommandTest, AFirstLoadRunsOffTheDispatchingThread) {
  write_file(claude_transcript("s1"), claude_line("user", "hello"));
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool release = false;
  std::thread holder([&] {
    (void)state_->terminals->transcripts().with_entries([&](agent_sessions::TranscriptEntries&) {
      std::unique_lock guard(lock);
      held = true;
      changed.notify_all();
      // A dispatch that waited for the poll would wait for this guard to give up.
      changed.wait_for(guard, std::chrono::seconds(30), [&] { return release; });
      return 0;
    });
  });
  {
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return held; });
  }
  auto answer = dispatch(R"({"agent":"claude","sessionId":"s1"})");
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  {
    std::lock_guard guard(lock);
    release = true;
  }
  changed.notify_all();
  holder.join();
  auto reply = answer.get();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->starts_with(R"({"revision":1,)")) << *reply;
}

}  // namespace
}  // namespace vellumark::testing
