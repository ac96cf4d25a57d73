#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace vellumark::platform {

// The process that ends this program's child groups when the program itself is killed
// outright. It is a copy of the program (a fork without exec, detached so it is nobody's child)
// that keeps only the read end of a pipe whose write end stays here: when the program dies,
// however it dies, the pipe reports end of file, and the guard sends every group still in
// `slots` SIGTERM, waits up to `grace` for the groups to go, sends SIGKILL and exits. It
// shares `slots` (memory mapped shared before the fork) and nothing else. Gives the write end
// to keep open for the life of the program, or -1 when no guard could be started.
int start_child_guard(std::atomic<pid_t>* slots, std::size_t count,
                      std::chrono::milliseconds grace);

// The guard's name in the process table.
inline constexpr const char* kChildGuardName = "vellumark-guard";

}  // namespace vellumark::platform
