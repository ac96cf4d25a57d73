#pragma once

#include <memory>
#include <string>

#include "platform/window_shell.h"
#include "records/argument_reader.h"

namespace vellumark {

// Where a command's answer goes: the shell's reply to the page's call.
using CommandReply = platform::CallReply;

// One call of the interface, as the shell delivers it.
struct CommandRequest {
  std::string name;
  records::CommandPayload payload;
  std::shared_ptr<CommandReply> reply;
};

}  // namespace vellumark
