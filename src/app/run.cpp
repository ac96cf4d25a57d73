#include "app/run.h"

#include <csignal>
#include <cstdio>

namespace vellumark {

int run(int, char**) {
  // A closed pipe to a child is an error value of the write, never a reason to die.
  std::signal(SIGPIPE, SIG_IGN);
  std::fputs(
      "error while running Vellumark: this build has no desktop window yet; drive the backend "
      "with the developer tool vellumark-call\n",
      stderr);
  return 101;
}

}  // namespace vellumark
