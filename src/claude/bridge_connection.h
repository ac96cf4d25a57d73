#pragma once

#include <memory>
#include <mutex>

#include "platform/unique_fd.h"

namespace vellumark::claude {

// The permission server's authenticated connection of one session: empty until a server
// connects and proves itself, empty again when that connection ends. Answers to permission
// requests are written through it, one whole line under the lock.
struct BridgeConnection {
  std::mutex lock;
  platform::UniqueFd socket;
};

using SharedBridgeConnection = std::shared_ptr<BridgeConnection>;

}  // namespace vellumark::claude
