#include "git_command/git_pins.h"

namespace vellumark {

void add_pinned_configuration(platform::ChildCommand& command) {
  command.arg("-c").arg("core.fsmonitor=false");
}

void add_automatic_pins(platform::ChildCommand& command, const AutomaticPins& pins) {
  command.arg("-c").arg("core.hooksPath=/dev/null");
  command.arg("-c").arg("protocol.ext.allow=never");
  command.arg("-c").arg("fetch.recurseSubmodules=false");
  command.arg("-c").arg("submodule.recurse=false");
  // A fetch lists the refs of the repository's alternates through this command when it is set;
  // "true" lists none, which only makes the negotiation less exact.
  command.arg("-c").arg("core.alternateRefsCommand=true");
  if (pins.credential_helpers) {
    // An empty value empties the list read so far; the user's helpers then come again.
    command.arg("-c").arg("credential.helper=");
    for (const std::string& helper : *pins.credential_helpers) command.arg("-c").arg(helper);
  }
  // Set, even empty, the variable stands for every core.gitProxy of the configuration.
  command.set_env("GIT_PROXY_COMMAND", "");
}

}  // namespace vellumark
