#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace vellumark::testing {

// A server on 127.0.0.1 that accepts every connection and never answers: a fetch from it
// waits for ever, with git-remote-http (or whichever transport) running.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // "http://127.0.0.1:<port>/<path>"
  std::string http_url(const std::string& path) const;
  int accepted() const { return accepted_.load(); }

 private:
  LoopbackListener listener_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::mutex lock_;
  std::vector<int> clients_;
  std::thread thread_;
};

}  // namespace vellumark::testing
