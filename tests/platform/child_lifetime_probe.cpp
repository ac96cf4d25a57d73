// child_lifetime_probe [--exit-action]: a program that makes its children end with it, starts
// one child tree (a shell that ends on SIGTERM and, in its group, a sleep that ignores it),
// prints "ready <leader> <member>" and waits to be signalled or killed. With --exit-action it
// sets an exit action that prints "action <signal> <leader ended: 0|1>" and goes on waiting.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/termination_signals.h"

namespace {

pid_t leader = -1;

bool leader_ended() {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == leader;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellumark::platform;
  end_children_with_program();
  if (argc > 1 && std::string_view(argv[1]) == "--exit-action") {
    set_termination_action([](int number) {
      std::printf("action %d %d\n", number, leader_ended() ? 1 : 0);
      std::fflush(stdout);
    });
  }
  ChildCommand tree("/bin/sh");
  tree.arg("-c").arg("(trap '' TERM; exec sleep 300) & echo \"$$ $!\"; wait");
  tree.stderr_to(ChildOutput::Null);
  auto child = Child::spawn(tree);
  if (!child) return 1;
  std::string line;
  char byte;
  while (::read(child->stdout_pipe().get(), &byte, 1) == 1 && byte != '\n') line += byte;
  leader = child->pid();
  std::printf("ready %s\n", line.c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}
