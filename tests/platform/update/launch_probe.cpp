// launch-probe: what a restart after an update does, in a process of its own. It records its
// launch, puts a new version (a shell script) at its own path the way an update does, and
// restarts: the new version must run, with the same arguments.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/update/installed_program.h"
#include "platform/update/launch_record.h"

int main(int argc, char**) {
  using namespace vellumark::platform::update;
  remember_launch();
  if (argc < 2) return 2;
  InstalledProgram program{launch_record().executable};
  {
    std::ofstream script(program.download_path());
    script << "#!/bin/sh\necho \"new version: $*\"\n";
  }
  if (auto switched = switch_to_download(program); !switched) {
    std::fprintf(stderr, "%s\n", switched.error().c_str());
    return 1;
  }
  std::string failure = exec_recorded_launch();
  std::fprintf(stderr, "restart failed: %s\n", failure.c_str());
  return 1;
}
