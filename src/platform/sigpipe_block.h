#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace vellumark::platform {

// A write to a pipe whose reader is gone must fail with EPIPE instead of killing the
// process, whatever the process does with SIGPIPE. The signal stays blocked in this thread
// for the run, and a SIGPIPE our own writes caused is taken back before the mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_);
  }
  ~SigpipeBlock() {
    if (raised_ && !was_pending_) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      timespec no_wait{0, 0};
      sigtimedwait(&pipe_only, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  void note_raised() { raised_ = true; }

 private:
  sigset_t previous_;
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace vellumark::platform
