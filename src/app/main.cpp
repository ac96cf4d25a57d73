#include <cstdio>
#include <string>
#include <vector>

#include "app/helper_modes.h"
#include "app/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto helper = vellumark::run_helper_mode(args)) {
    std::fputs(helper->stderr_text.c_str(), stderr);
    return helper->status;
  }
  return vellumark::run(argc, argv);
}
