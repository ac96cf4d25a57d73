#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/blocking_pool.h"
#include "commands/command_context.h"
#include "commands/command_request.h"
#include "commands/command_table.h"

namespace vellumark {

// Routes every named command of the interface to its handler. A synchronous command runs and
// answers before dispatch() returns; an asynchronous one runs on the blocking pool and answers
// later. Every call is read by its row's contract first: a built command's handler decodes its
// arguments before its work, and a command of the table whose work is not in this build reads
// them all the same (nested records included), then answers that it is not available.
class CommandDispatcher {
 public:
  CommandDispatcher(CommandContext context, std::vector<CommandHandler> handlers,
                    BlockingPool& pool);

  // False when the name matches no command: the request is released unanswered, and the shell
  // rejects the call with "Command {name} not found".
  bool dispatch(CommandRequest request);

 private:
  CommandContext context_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
  BlockingPool& pool_;
};

// The shell's rejection of a name that matches no command.
std::string command_not_found_message(std::string_view name);

// The message of a command whose work is not part of this build.
std::string command_not_available_message(std::string_view name);

}  // namespace vellumark
