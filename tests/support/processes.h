#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vellumark::testing {

struct ProcessEntry {
  pid_t pid = 0;
  std::string name;  // as in /proc/<pid>/comm
};

// True while a process with this id exists and is not a zombie.
bool process_alive(pid_t pid);

// Waits up to `limit` for each of the processes to be gone (or a zombie); true when all are.
bool processes_end(const std::vector<pid_t>& pids, std::chrono::milliseconds limit);

// The live (not zombie) processes whose environment holds exactly `entry` ("HOME=/tmp/x"):
// a program and every descendant that inherited it, whoever their parent is now.
std::vector<ProcessEntry> processes_with_environment(const std::string& entry);

// Waits up to `limit` for the processes with `entry` to be gone (only those named in `names`,
// or all when it is empty) and gives those still there.
std::vector<ProcessEntry> survivors_with_environment(const std::string& entry,
                                                     const std::vector<std::string>& names,
                                                     std::chrono::milliseconds limit);

// "1234 git, 1240 git-remote-http" for a failure message.
std::string describe(const std::vector<ProcessEntry>& processes);

}  // namespace vellumark::testing
