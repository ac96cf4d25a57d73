#include "git_command/git_pins.h"

namespace vellumark {

void add_pinned_configuration(platform::ChildCommand& command) {
  command.arg("-c").arg("core.fsmonitor=false");
}

}  // namespace vellumark
