#pragma once

// Calls through a dispatcher, the way the window does, and waits for the one answer.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "platform/headless_shell.h"

namespace vellumark::testing {

class PromiseReply : public CommandReply {
 public:
  std::future<CommandOutcome> answer() { return promise_.get_future(); }
  void resolve(std::string json) override { promise_.set_value(std::move(json)); }
  void reject(std::string message) override { promise_.set_value(std::unexpected(message)); }

 private:
  std::promise<CommandOutcome> promise_;
};

// Dispatches `command` with the JSON text `arguments` and gives its answer to come; a name that
// matches no row, or arguments that are no JSON object, fail the test.
inline std::future<CommandOutcome> dispatch_text(CommandDispatcher& dispatcher,
                                                 std::string_view command,
                                                 std::string_view arguments) {
  auto reply = std::make_shared<PromiseReply>();
  auto answer = reply->answer();
  auto payload = records::CommandPayload::from_text(arguments);
  EXPECT_TRUE(payload.has_value()) << arguments;
  if (!payload) {
    reply->reject("bad payload");
    return answer;
  }
  EXPECT_TRUE(dispatcher.dispatch({std::string(command), std::move(*payload), reply})) << command;
  return answer;
}

// The same with the arguments as JSON.
inline std::future<CommandOutcome> dispatch_json(CommandDispatcher& dispatcher,
                                                 std::string_view command,
                                                 const nlohmann::json& arguments) {
  return dispatch_text(dispatcher, command, arguments.dump());
}

// A dispatcher of every command of this build, on a headless shell and a fresh AppState.
struct BuiltDispatcher {
  BlockingPool pool;
  CommandDispatcher dispatcher{
      {std::make_shared<platform::HeadlessShell>("/tmp", "/tmp"), std::make_shared<AppState>()},
      all_command_handlers(),
      pool};

  // The answer of `command` with the JSON text `arguments`; a name that matches no row, or
  // arguments that are no JSON object, fail the test.
  CommandOutcome call(std::string_view command, std::string_view arguments) {
    return dispatch_text(dispatcher, command, arguments).get();
  }
};

// The answer of a command that answers nothing.
inline const CommandOutcome kNull = "null";

// A command's failed outcome with the message it answers.
inline CommandOutcome command_failure(std::string message) {
  return std::unexpected(std::move(message));
}

}  // namespace vellumark::testing
