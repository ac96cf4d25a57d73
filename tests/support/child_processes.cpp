/*
 * Forks the children one after another, holds each at a blocking read on a shared pipe, then
 * releases them together and reaps them.
 */
#include "support/child_processes.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vellumark::testing {

std::vector<int> run_in_child_processes(int count, const std::function<int(int index)>& body) {
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
      ::close(gate[1]);
      // Nothing is ever written to the pipe: the read returns 0 once no process holds a write end,
      // so each child first closes its own copy.
      char byte;
      while (::read(gate[0], &byte, 1) < 0) {
      }
      ::_exit(body(index));
    }
    children.push_back(child);
  }
  // Closing the gate's write end lets every child read its end of file at once.
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> statuses;
  // Waiting for each pid in turn keeps index order, whichever child ends first.
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

}  // namespace vellumark::testing
