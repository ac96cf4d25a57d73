/*
 * Restores the handlers before clearing the mask, so a signal held back until then meets its
 * default action; refusals, as for SIGKILL, are ignored.
 */
#include "platform/fork_child_signals.h"

#include <signal.h>

namespace vellumark::platform {

void reset_signals_in_fork_child() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int number = 1; number < NSIG; ++number) ::sigaction(number, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace vellumark::platform
