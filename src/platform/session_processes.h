#pragma once

#include <sys/types.h>

#include <cstddef>

namespace vellumark::platform {

// Sends the signal to every process of the session `session` (a terminal's shell and every
// job it started, whatever group each is in) and gives how many there were. Zombies are not
// counted: they hold no resource but their table entry. Async-signal-safe (raw system calls,
// no allocation), so the child guard can use it after the program died.
std::size_t signal_session(pid_t session, int signal_number);

}  // namespace vellumark::platform
