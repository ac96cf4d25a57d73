#include <cstdio>
#include <string>
#include <vector>

#include "app/helper_modes.h"
#include "app/run.h"
#include "platform/running_program.h"

// The window program, run by the installed `vellumark` from the copy it carries (starter/).
int main(int argc, char** argv) {
  vellumark::platform::adopt_starter_path();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto helper = vellumark::run_helper_mode(args)) {
    std::fputs(helper->stderr_text.c_str(), stderr);
    return helper->status;
  }
  return vellumark::run(argc, argv);
}
