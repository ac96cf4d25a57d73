#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumark::e2e {

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] {
    while (!stopping_) {
      pollfd wait{listener_, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++requests_;
      char buffer[4096];
      ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got > 0) {
        std::string text(buffer, static_cast<std::size_t>(got));
        std::lock_guard guard(lock_);
        lines_.push_back(text.substr(0, text.find("\r\n")));
      }
      const char reply[] =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n"
          "Content-Length: 33\r\nConnection: close\r\n\r\n<html><body>foreign</body></html>";
      (void)::write(client, reply, sizeof reply - 1);
      ::close(client);
    }
  });
}

std::vector<std::string> LoopbackServer::request_lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

}  // namespace vellumark::e2e
