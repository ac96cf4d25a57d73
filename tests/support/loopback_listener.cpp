/*
 * Binds a TCP socket to the loopback address with port 0, so the system picks a free port, and
 * reads that port back with getsockname. The serving loop polls the socket and calls the given
 * function on its own thread, one connection at a time.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vellumark::testing {

LoopbackListener::LoopbackListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

void LoopbackListener::serve(const std::atomic<bool>& stopping,
                             const std::function<void(int client)>& take) {
  while (!stopping) {
    pollfd wait{fd_, POLLIN, 0};
    // A timeout (0) and a failed poll (-1) both lead back to the flag check, so a quiet socket
    // cannot hold the loop in accept4.
    if (::poll(&wait, 1, 100) <= 0) continue;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) take(client);
  }
}

}  // namespace vellumark::testing
