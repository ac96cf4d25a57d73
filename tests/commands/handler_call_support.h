#pragma once

// Runs a command's work in this process, the way the dispatcher does without its pool.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_context.h"
#include "records/command_payload.h"

namespace vellumark::testing {

// The handler `name` of `handlers` with the JSON text `arguments`; a missing handler or
// arguments that are no JSON object fail the test.
inline CommandOutcome call_handler(const std::vector<CommandHandler>& handlers,
                                   std::string_view name, const std::string& arguments) {
  auto payload = records::CommandPayload::from_text(arguments);
  EXPECT_TRUE(payload) << arguments;
  if (!payload) return std::unexpected("bad payload");
  for (const CommandHandler& handler : handlers) {
    if (handler.name() == name) {
      records::ArgumentReader reader(handler.name(), *payload);
      return handler.run(CommandContext{}, reader);
    }
  }
  ADD_FAILURE() << "no handler " << name;
  return std::unexpected("no handler");
}

}  // namespace vellumark::testing
