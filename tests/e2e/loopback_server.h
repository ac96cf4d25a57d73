#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace vellumark::e2e {

// A foreign origin on 127.0.0.1: answers every request with a small page and counts them.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(listener_.port()); }
  int requests() const { return requests_.load(); }
  // The request lines received ("GET /path HTTP/1.1").
  std::vector<std::string> request_lines() const;

 private:
  testing::LoopbackListener listener_;
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace vellumark::e2e
