#include <gtest/gtest.h>

#include <future>
#include <set>

#include "command_samples.h"
#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "commands/command_table.h"
#include "platform/headless_shell.h"

namespace vellumark {
namespace {

class PromiseReply : public CommandReply {
 public:
  std::future<CommandOutcome> answer() { return promise_.get_future(); }
  void resolve(std::string json) override { promise_.set_value(std::move(json)); }
  void reject(std::string message) override { promise_.set_value(std::unexpected(message)); }

 private:
  std::promise<CommandOutcome> promise_;
};

std::set<std::string> handler_names() {
  std::set<std::string> names;
  for (const CommandHandler& handler : all_command_handlers()) names.emplace(handler.name());
  return names;
}

TEST(CommandTable, EveryImplementedCommandIsARowOfTheTable) {
  std::set<std::string> seen;
  for (const CommandHandler& handler : all_command_handlers()) {
    EXPECT_NE(find_command(handler.name()), nullptr) << handler.name();
    EXPECT_TRUE(seen.insert(std::string(handler.name())).second) << "twice: " << handler.name();
  }
}

TEST(CommandTable, EveryRowWithoutWorkReadsItsArgumentsThenSaysItIsNotAvailable) {
  BlockingPool pool;
  CommandDispatcher dispatcher(
      {std::make_shared<platform::HeadlessShell>("/tmp", "/tmp"), std::make_shared<AppState>()},
      all_command_handlers(), pool);
  std::set<std::string> built = handler_names();
  std::size_t unavailable = 0;
  ASSERT_EQ(testing::command_samples().size(), command_table().size());
  for (const testing::CommandSample& sample : testing::command_samples()) {
    ASSERT_NE(find_command(sample.name), nullptr) << sample.name;
    if (built.contains(std::string(sample.name))) continue;
    auto reply = std::make_shared<PromiseReply>();
    auto answer = reply->answer();
    auto payload = records::CommandPayload::from_text(sample.arguments);
    ASSERT_TRUE(payload.has_value()) << sample.arguments;
    ASSERT_TRUE(dispatcher.dispatch({std::string(sample.name), std::move(*payload), reply}));
    EXPECT_EQ(answer.get(),
              CommandOutcome(std::unexpected(command_not_available_message(sample.name))))
        << sample.name << " " << sample.arguments;
    ++unavailable;
  }
  EXPECT_EQ(unavailable + built.size(), command_table().size());
}

TEST(CommandTable, MatchingIsExact) {
  EXPECT_NE(find_command("show_main_window"), nullptr);
  EXPECT_NE(find_command("list_reflog"), nullptr);
  const std::string refused[] = {
      "Show_main_window",  " show_main_window", "show_main_window ",  "show_main_windo",
      "show_main_windows", "list_re",           std::string(44, 'a'), ""};
  for (const std::string& name : refused) EXPECT_EQ(find_command(name), nullptr) << name;
}

}  // namespace
}  // namespace vellumark
