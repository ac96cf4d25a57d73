#pragma once

#include <atomic>
#include <functional>

namespace vellumark::testing {

// A listening TCP socket on 127.0.0.1, on a port the system chose.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  // Hands each accepted connection to `take` (which owns it) until `stopping` is set; looks
  // at the flag at least every 100 ms.
  void serve(const std::atomic<bool>& stopping, const std::function<void(int client)>& take);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vellumark::testing
