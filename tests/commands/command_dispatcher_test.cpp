/*
 * Checks when and how the dispatcher answers, using a table of three small handlers in place of
 * the real ones. One returns at once, one blocks until the test releases it and one throws, which
 * covers direct answers, answers from the pool and failures. A test gets a future from
 * Harness::call, and a promise shared by the blocking handlers decides when they may finish.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "commands/command_dispatcher.h"
#include "dispatch_support.h"
#include "platform/headless_shell.h"

namespace vellumark {
namespace {

using testing::PromiseReply;

struct Harness {
  BlockingPool pool;
  std::promise<void> release_async;
  // Shared because several open_repository handlers can wait on the one release at the same time.
  std::shared_future<void> async_may_finish = release_async.get_future().share();
  CommandDispatcher dispatcher{
      {std::make_shared<platform::HeadlessShell>("/tmp", "/tmp"), std::make_shared<AppState>()},
      {
          command<contract::ShowMainWindowArguments>(
              [](const CommandContext&, const contract::ShowMainWindowArguments&) {
                return std::string("sync");
              }),
          command<contract::OpenRepositoryArguments>(
              [this](const CommandContext&, const contract::OpenRepositoryArguments& args) {
                // Holds the job until the test sets release_async; a test that reads this
                // command's answer without setting it first would wait forever.
                async_may_finish.wait();
                return args.path;
              }),
          command<contract::CloneRepositoryArguments>(
              [](const CommandContext&, const contract::CloneRepositoryArguments&) -> std::string {
                throw std::runtime_error("the job panicked");
              }),
      },
      pool};

  std::future<CommandOutcome> call(std::string name, records::CommandPayload payload) {
    auto reply = std::make_shared<PromiseReply>();
    // The future is taken before dispatch, since a synchronous command resolves the reply inside
    // that call.
    auto answer = reply->answer();
    EXPECT_TRUE(dispatcher.dispatch({std::move(name), std::move(payload), reply}));
    return answer;
  }
  // Dereferences the parse result unchecked, so the text must be valid JSON.
  static records::CommandPayload json(std::string_view text) {
    return records::CommandPayload::from_json(
        *records::parse_json_text(text, records::DuplicateKeys::Record));
  }
};

TEST(CommandDispatcher, SynchronousCommandsAnswerBeforeDispatchReturns) {
  Harness h;
  auto answer = h.call("show_main_window", Harness::json("{}"));
  // A wait of zero only polls, so ready means the answer was already there when dispatch returned.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(answer.get(), CommandOutcome("\"sync\""));
}

TEST(CommandDispatcher, AsynchronousCommandsAnswerLaterInAnyOrder) {
  Harness h;
  auto first = h.call("open_repository", Harness::json(R"({"path": "/a"})"));
  auto second = h.call("open_repository", Harness::json(R"({"path": "/b"})"));
  // Both jobs are held by the same promise, so the first cannot be ready however long this waits;
  // 50 ms is enough to notice an early answer.
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  h.release_async.set_value();
  // Reading the second answer before the first shows that each reply belongs to its own call: "/b"
  // and "/a" are not swapped.
  EXPECT_EQ(second.get(), CommandOutcome("\"/b\""));
  EXPECT_EQ(first.get(), CommandOutcome("\"/a\""));
}

TEST(CommandDispatcher, FailureTextsOfTheCommandLayer) {
  Harness h;
  // Released up front so that no open_repository handler can hold up this test.
  h.release_async.set_value();
  // An exception that leaves a handler becomes a failed answer, with its text behind a fixed
  // prefix.
  EXPECT_EQ(h.call("clone_repository",
                   Harness::json(R"({"url": "u", "parent": "/p", "directoryName": "d"})"))
                .get(),
            CommandOutcome(std::unexpected("background repository task failed: the job panicked")));
  // A bytes payload has no keys, so reading path fails before the handler could run.
  EXPECT_EQ(h.call("open_repository", records::CommandPayload::raw_bytes()).get(),
            CommandOutcome(std::unexpected(
                "invalid args `path` for command `open_repository`: command open_repository "
                "expected a value for key path but the IPC call used a bytes payload")));
  // A command of the table without work in this build still checks its arguments first.
  EXPECT_EQ(h.call("list_reflog", Harness::json("{}")).get(),
            CommandOutcome(std::unexpected("invalid args `path` for command `list_reflog`: command "
                                           "list_reflog missing required key path")));
  EXPECT_EQ(h.call("list_reflog", Harness::json(R"({"path": "/r"})")).get(),
            CommandOutcome(std::unexpected(command_not_available_message("list_reflog"))));
}

TEST(CommandDispatcher, UnknownNamesAreLeftToTheShell) {
  Harness h;
  auto reply = std::make_shared<PromiseReply>();
  // False tells the caller that no row has this name; the message for that case comes from a
  // separate function, checked below.
  EXPECT_FALSE(h.dispatcher.dispatch({"open_repositories", Harness::json("{}"), reply}));
  EXPECT_EQ(command_not_found_message("open_repositories"), "Command open_repositories not found");
}

}  // namespace
}  // namespace vellumark
