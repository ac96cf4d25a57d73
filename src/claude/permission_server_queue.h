#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// One item for the permission server's loop.
struct PermissionServerInput {
  enum class Kind {
    ClientMessage,   // a JSON value from standard input
    BridgeResponse,  // a "response" object from the bridge
    InputClosed,     // one of the two streams ended
  };
  Kind kind = Kind::InputClosed;
  nlohmann::json message;
};

// The unbounded queue from the two readers to the loop, in the order the items came.
class PermissionServerQueue {
 public:
  // False once the loop has gone: the reader then stops.
  bool push(PermissionServerInput item);
  // The next item, waiting for one.
  PermissionServerInput pop();
  // The loop has gone; what is queued is dropped.
  void close_receiver();

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<PermissionServerInput> items_;
  bool receiving_ = true;
};

}  // namespace vellumark::claude
