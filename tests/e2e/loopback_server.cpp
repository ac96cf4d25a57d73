/*
 * Answers each client on a thread of its own with one fixed page and then closes the connection,
 * counting it and keeping its first line under a lock, since the test reads those lines from
 * another thread.
 */
#include "loopback_server.h"

#include <unistd.h>

namespace vellumark::e2e {

LoopbackServer::LoopbackServer() {
  thread_ = std::thread([this] {
    listener_.serve(stopping_, [this](int client) {
      ++requests_;
      char buffer[4096];
      ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got > 0) {
        std::string text(buffer, static_cast<std::size_t>(got));
        std::lock_guard guard(lock_);
        lines_.push_back(text.substr(0, text.find("\r\n")));
      }
      // Content-Length is the size of the body: 6 + 6 + 7 + 7 + 7 = 33 bytes.
      const char reply[] =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n"
          "Content-Length: 33\r\nConnection: close\r\n\r\n<html><body>foreign</body></html>";
      (void)::write(client, reply, sizeof reply - 1);
      ::close(client);
    });
  });
}

std::vector<std::string> LoopbackServer::request_lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  thread_.join();
}

}  // namespace vellumark::e2e
