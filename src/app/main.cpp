#include "app/helper_modes.h"
#include "app/run.h"
#include "platform/running_program.h"

// The window program, run by the installed `vellumark` from the copy it carries (starter/).
int main(int argc, char** argv) {
  vellumark::platform::adopt_starter_path();
  if (std::optional<int> status = vellumark::run_helper_mode_of_main(argc, argv)) return *status;
  return vellumark::run(argc, argv);
}
