/*
 * Accepts connections on a background thread and holds them open unanswered. The destructor joins
 * that thread before closing the clients, so none can be added while it walks the list.
 */
#include "support/silent_server.h"

#include <unistd.h>

namespace vellumark::testing {

SilentServer::SilentServer() {
  thread_ = std::thread([this] {
    listener_.serve(stopping_, [this](int client) {
      std::lock_guard guard(lock_);
      clients_.push_back(client);
      ++accepted_;
    });
  });
}

SilentServer::~SilentServer() {
  stopping_ = true;
  thread_.join();
  for (int client : clients_) ::close(client);
}

std::string SilentServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/" + path;
}

}  // namespace vellumark::testing
