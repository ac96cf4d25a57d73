#pragma once

#include <memory>
#include <string>

#include "records/argument_reader.h"

namespace vellumark {

// Where a command's answer goes. Each call is answered exactly once, from any thread.
class CommandReply {
 public:
  virtual ~CommandReply() = default;
  // The result's JSON text.
  virtual void resolve(std::string json_text) = 0;
  // The whole message; the shell sends it to the interface as one JSON string.
  virtual void reject(std::string message) = 0;
};

// One call of the interface, as the shell delivers it.
struct CommandRequest {
  std::string name;
  records::CommandPayload payload;
  std::shared_ptr<CommandReply> reply;
};

}  // namespace vellumark
