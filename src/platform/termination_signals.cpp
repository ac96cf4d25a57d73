#include "platform/termination_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/child_groups.h"
#include "platform/child_process.h"

namespace vellumark::platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Never destroyed: the signal thread may still run while the process exits.
struct Termination {
  std::mutex lock;
  std::function<void(int)> action;
};

Termination& termination() {
  static Termination* instance = new Termination;
  return *instance;
}

int signal_pipe_write = -1;
// Set while a signal is being handled without an exit action: the process is to end by the
// signal, so a thread that meanwhile returns from main must not end it with another status.
std::atomic<bool> ending_by_signal{false};

void hold_exit_while_ending() {
  while (ending_by_signal.load()) ::pause();
}

void on_termination_signal(int number) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t written = ::write(signal_pipe_write, &byte, 1);
  errno = saved;
}

// A fork without exec is another program: its signals are not this one's to handle.
// Async-signal-safe: runs in the child of a fork.
void forget_handlers_in_fork_child() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int number : kSignals) ::sigaction(number, &defaults, nullptr);
  ::close(signal_pipe_write);
}

[[noreturn]] void end_by(int number) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(number, &defaults, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);
}

void signal_thread(int pipe_read) {
  bool handed_over = false;
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = ::read(pipe_read, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    int number = byte;
    if (handed_over) end_by(number);
    std::function<void(int)> action;
    {
      std::lock_guard guard(termination().lock);
      action = termination().action;
    }
    if (!action) ending_by_signal.store(true);
    end_child_groups(kProcessTreeKillGrace);
    if (!action) end_by(number);
    handed_over = true;
    action(number);
  }
}

}  // namespace

void end_children_with_program() {
  static std::once_flag once;
  std::call_once(once, [] {
    prepare_child_groups();
    std::atexit(hold_exit_while_ending);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // A burst of signals must never block the handler.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signal_pipe_write = fds[1];
    std::thread(signal_thread, fds[0]).detach();
    struct sigaction handler {};
    handler.sa_handler = on_termination_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (int number : kSignals) ::sigaction(number, &handler, nullptr);
    ::pthread_atfork(nullptr, nullptr, forget_handlers_in_fork_child);
  });
}

void set_termination_action(std::function<void(int)> action) {
  std::lock_guard guard(termination().lock);
  termination().action = std::move(action);
}

}  // namespace vellumark::platform
