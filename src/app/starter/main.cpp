#include <cstdio>
#include <string>
#include <vector>

#include "app/helper_modes.h"
#include "app/starter/carried_window.h"
#include "platform/running_program.h"

// The installed program: the helper modes here, the window from the program it carries.
int main(int argc, char** argv) {
  vellumark::platform::adopt_starter_path();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto helper = vellumark::run_helper_mode(args)) {
    std::fputs(helper->stderr_text.c_str(), stderr);
    return helper->status;
  }
  std::string failure = vellumark::run_carried_window(argv);
  std::fprintf(stderr, "Vellumark could not start: %s\n", failure.c_str());
  return 101;
}
