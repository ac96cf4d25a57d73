#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "platform/window_shell.h"
#include "records/argument_reader.h"

namespace vellumark {

// What the shell supplies to every command besides its JSON arguments.
struct CommandContext {
  platform::AppHandle app;
  std::shared_ptr<AppState> state;
};

// A command's answer: the reply's JSON text, or the one message string of a rejection.
using CommandOutcome = std::expected<std::string, std::string>;

// Reads the command's arguments through the reader (each failure is already the whole
// "invalid args" message), does the work and encodes the result.
using CommandWork =
    std::function<CommandOutcome(const CommandContext&, const records::ArgumentReader&)>;

// One implemented command. Whether it runs at once or on the blocking pool is the command
// table's business; `pool_failure_prefix` is what a failed pool job answers, before the reason.
struct CommandHandler {
  std::string_view name;
  CommandWork work;
  std::string_view pool_failure_prefix = "background repository task failed: ";
};

}  // namespace vellumark
