/*
 * Runs one session's listener loop on a thread of its own and gives the caller a handle to end it.
 * The handle owns an eventfd, and the loop gets its number and waits on it beside the sockets.
 * stop() writes to it and joins the thread, and the destructor calls stop(), so the eventfd
 * outlives the loop that watches it.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "claude/permission_bridge.h"
#include "claude/permission_bridge_listener.h"
#include "errors/os_error.h"

namespace vellumark::claude {
namespace {

std::string thread_failure(const std::string& reason) {
  return "failed to start Claude permission bridge thread: " + reason;
}

class BridgeThread final : public PermissionBridgeThread {
 public:
  explicit BridgeThread(platform::UniqueFd wake) : wake_(std::move(wake)) {}
  ~BridgeThread() override { stop(); }
  BridgeThread(const BridgeThread&) = delete;
  BridgeThread& operator=(const BridgeThread&) = delete;

  // Call it once per object: assigning to thread_ while it is still joinable would terminate the
  // process.
  std::expected<void, std::string> start(platform::UniqueFd listener,
                                         BridgeListenerContext context) {
    try {
      thread_ = std::thread(run_permission_bridge_listener, std::move(listener), wake_.get(),
                            std::move(context));
    } catch (const std::system_error& error) {
      return std::unexpected(thread_failure(os_error_text(error.code())));
    }
    return {};
  }

  // The lock makes a second caller wait for the join, after which it finds nothing joinable and
  // returns. The bridge thread must not call this, as it cannot join itself.
  void stop() override {
    std::lock_guard guard(stop_lock_);
    if (!thread_.joinable()) return;
    // An eventfd takes writes of eight bytes. The loop never reads the counter back, so the
    // wake-up stays readable and cannot be missed.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t woken = ::write(wake_.get(), &one, sizeof one);
    thread_.join();
  }

 private:
  platform::UniqueFd wake_;
  std::mutex stop_lock_;
  std::thread thread_;
};

}  // namespace

std::expected<std::unique_ptr<PermissionBridgeThread>, std::string> PermissionBridgeThread::spawn(
    platform::UniqueFd listener, platform::AppHandle app, std::string session_id,
    SharedBridgeConnection connection, std::string token) {
  return spawn(std::move(listener), std::move(app), std::move(session_id), std::move(connection),
               std::move(token), kBridgeAuthenticationLimit);
}

std::expected<std::unique_ptr<PermissionBridgeThread>, std::string> PermissionBridgeThread::spawn(
    platform::UniqueFd listener, platform::AppHandle app, std::string session_id,
    SharedBridgeConnection connection, std::string token,
    std::chrono::milliseconds authentication_limit) {
  // The listener uses the slot without testing it for null, so an empty pointer is turned away
  // before a thread exists.
  if (!connection) return std::unexpected(thread_failure("no connection slot"));
  platform::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return std::unexpected(thread_failure(os_error_text(errno)));
  auto thread = std::make_unique<BridgeThread>(std::move(wake));
  BridgeListenerContext context{std::move(app), std::move(session_id), std::move(connection),
                                std::move(token), authentication_limit};
  // After a failed start the handle is dropped, and its stop() finds no thread to join.
  if (auto started = thread->start(std::move(listener), std::move(context)); !started) {
    return std::unexpected(started.error());
  }
  return thread;
}

}  // namespace vellumark::claude
