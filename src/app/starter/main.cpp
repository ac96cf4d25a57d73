#include <cstdio>
#include <optional>
#include <string>

#include "app/helper_modes.h"
#include "app/starter/carried_window.h"
#include "platform/running_program.h"

// The installed program: the helper modes here, the window from the program it carries.
int main(int argc, char** argv) {
  vellumark::platform::adopt_starter_path();
  if (std::optional<int> status = vellumark::run_helper_mode_of_main(argc, argv)) return *status;
  std::string failure = vellumark::run_carried_window(argv);
  std::fprintf(stderr, "Vellumark could not start: %s\n", failure.c_str());
  return 101;
}
