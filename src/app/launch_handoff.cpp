/*
 * Passes one line of text between two processes of the same user over a Unix stream socket. Both
 * sides work out the socket's path from the data folder and the display, so they meet without
 * other arrangement. The sender writes its line and waits for a three-byte answer; the listener's
 * thread serves one peer at a time, runs the callback and then answers. A pipe wakes that thread
 * when the listener is destroyed.
 */
#include "app/launch_handoff.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "platform/descriptor_wait.h"
#include "platform/pipe_line_reader.h"
#include "platform/unique_fd.h"

namespace vellumark {
namespace {

// A path is at most this long; anything longer is not a launch.
constexpr std::size_t kMostHandedBytes = std::size_t{64} * 1024;
// Limits both the reading of a line and the sender's wait for the answer. The answer follows the
// callback, so on_launch has to return within this time for the sender to see success.
constexpr std::chrono::milliseconds kPeerTimeout{2000};

// The path must leave room for its terminating zero, which the copy includes: with Linux's
// 108-byte field, 107 bytes fit and 108 are refused.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = socket.native();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Only this user's processes hand launches over, and only to this user's window.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// One launch's text, up to its line break; none when it is too long, cut off or not all there
// within the peer's time.
std::optional<std::string> read_handed_text(int fd) {
  platform::LineReader reader(fd, 4096, kMostHandedBytes);
  auto line = reader.next_line(platform::WaitClock::now() + kPeerTimeout);
  if (!line || !*line || reader.ended()) return std::nullopt;
  return (*line)->find('\0') == std::string::npos ? std::move(*line) : std::nullopt;
}

// A failed socket and a failed connect both give an invalid descriptor, so callers test one thing.
// Listening also uses this to find out whether anyone still answers.
platform::UniqueFd connected_to(const sockaddr_un& address) {
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.valid() &&
      connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    fd.reset();
  return fd;
}

// The thread owns the listening socket and the read end of the stop pipe; this object keeps the
// write end and the socket's path.
class SocketListener final : public LaunchListener {
 public:
  SocketListener(platform::UniqueFd listening, std::filesystem::path socket, int stop_read,
                 platform::UniqueFd stop_write, std::function<void(const std::string&)> on_launch)
      : socket_(std::move(socket)), stop_write_(std::move(stop_write)) {
    thread_ = std::thread([fd = std::move(listening), stop_read, on_launch = std::move(on_launch)] {
      platform::UniqueFd stop(stop_read);
      for (;;) {
        // Waits for a peer and the stop pipe together, so destruction need not wait for another
        // launch. A failed wait ends the thread too.
        auto ready = platform::wait_for_descriptor(fd.get(), false, stop.get());
        if (!ready || *ready == platform::Readiness::Woken) return;
        platform::UniqueFd peer(accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // A failed accept or another user's peer is dropped without an answer, and the loop goes
        // on. The descriptor closes at the end of each round.
        if (!peer.valid() || !peer_is_this_user(peer.get())) continue;
        if (std::optional<std::string> text = read_handed_text(peer.get())) {
          on_launch(*text);
          (void)!write(peer.get(), "ok\n", 3);
        }
      }
    });
  }
  // The byte wakes the thread, and the join lets a running callback finish before the members go.
  // This must not run on the listening thread, for instance from on_launch, because a thread
  // cannot join itself. Closing a Unix socket leaves its file, so that is removed here.
  ~SocketListener() override {
    (void)!write(stop_write_.get(), "x", 1);
    if (thread_.joinable()) thread_.join();
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }

 private:
  std::filesystem::path socket_;
  platform::UniqueFd stop_write_;
  std::thread thread_;
};

}  // namespace

std::filesystem::path launch_socket_path(const std::filesystem::path& data_folder) {
  std::error_code ignored;
  // Links and ".." are resolved so that different spellings of one folder give the same socket;
  // the folder need not exist yet. On failure the path is used as given.
  std::string folder_text = std::filesystem::weakly_canonical(data_folder, ignored).native();
  if (folder_text.empty()) folder_text = data_folder.native();
  while (folder_text.size() > 1 && folder_text.back() == '/') folder_text.pop_back();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative runtime folder is ignored, as it would depend on where each process started. The
  // user id in the name keeps users apart in the shared /tmp.
  std::filesystem::path folder = runtime && *runtime == '/' ? runtime : "/tmp";
  // A window on another display (another login, another X server) is not this launch's.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  std::string display = wayland && *wayland ? std::string("wayland:") + wayland : x11 ? x11 : "";
  // The zero byte keeps the two parts distinct: "/a" with display "b" does not hash the same text
  // as "/ab" with none.
  std::size_t key = std::hash<std::string>{}(folder_text + '\0' + display);
  return folder / fmt::format("vellumark-{}-{:016x}.launch", getuid(), key);
}

std::string handed_launch_text(const std::optional<std::filesystem::path>& launch) {
  if (!launch) return {};
  std::error_code ignored;
  // A relative path is resolved here because the running window may have another working
  // directory.
  std::filesystem::path absolute = std::filesystem::absolute(*launch, ignored);
  return (absolute.empty() ? *launch : absolute).lexically_normal().native();
}

bool hand_launch_to_running_window(const std::filesystem::path& socket, const std::string& text) {
  std::optional<sockaddr_un> address = socket_address(socket);
  // A line break would end the message early and hand over only part of the path, so such a launch
  // is not handed over.
  if (!address || text.find('\n') != std::string::npos) return false;
  platform::UniqueFd fd = connected_to(*address);
  if (!fd.valid() || !peer_is_this_user(fd.get())) return false;
  std::string line = text + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL makes a closed peer an
    // error here instead of a signal that ends the process.
    ssize_t wrote = send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  // The window answers once it has taken the launch.
  char answer[3];
  auto answered = platform::wait_for_input(fd.get(), kPeerTimeout);
  // A listener that turns the launch down closes without answering, so read gives 0 and the result
  // is false.
  return answered && *answered && read(fd.get(), answer, sizeof(answer)) == 3;
}

std::unique_ptr<LaunchListener> listen_for_launches(
    const std::filesystem::path& socket, std::function<void(const std::string&)> on_launch) {
  std::optional<sockaddr_un> address = socket_address(socket);
  if (!address) return nullptr;
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return nullptr;
  auto bind_socket = [&] {
    return bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
  };
  if (!bind_socket()) {
    // A socket no window answers on any more (a window killed outright) is taken over.
    if (errno != EADDRINUSE || connected_to(*address).valid()) return nullptr;
    std::error_code ignored;
    std::filesystem::remove(socket, ignored);
    if (!bind_socket()) return nullptr;
  }
  // Up to about eight launches can queue here while the thread is busy with another one.
  if (listen(fd.get(), 8) != 0) return nullptr;
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) return nullptr;
  return std::make_unique<SocketListener>(std::move(fd), socket, stop[0],
                                          platform::UniqueFd(stop[1]), std::move(on_launch));
}

}  // namespace vellumark
