// terminal_lifetime_probe <pid file> [--return]: opens a terminal whose shell starts two jobs
// in groups of their own (a sleep, and a sleep that ignores hang-ups), waits until the shell
// wrote "<shell> <job> <job>" to the pid file, prints "ready" and then waits to be killed, or,
// with --return, returns from main with the terminal still open.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/headless_shell.h"
#include "terminal/terminal_manager.h"

int main(int argc, char** argv) {
  using namespace vellumark;
  if (argc < 2) return 2;
  std::filesystem::path pid_file = argv[1];
  bool return_from_main = argc > 2 && std::string_view(argv[2]) == "--return";
  auto app = std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  terminal::TerminalManager terminals;
  if (!terminals.start_shell(app, "probe", "/", "/bin/bash")) return 1;
  std::string written = pid_file.string() + ".tmp";
  if (!terminals.write_input("probe",
                             "sleep 1000 & a=$!; (trap '' HUP; exec sleep 1001) & b=$!; "
                             "echo \"$$ $a $b\" > '" +
                                 written + "'; mv '" + written + "' '" + pid_file.string() +
                                 "'\n")) {
    return 1;
  }
  while (!std::filesystem::exists(pid_file)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (return_from_main) return 0;
  for (;;) ::pause();
}
