#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/child_command.h"

namespace vellumark {

// The configuration every git run is given on its command line, after the repository
// arguments: a repository's own configuration must not make a read start a program.
// core.fsmonitor names a hook program on this system, so it is always off.
void add_pinned_configuration(platform::ChildCommand& command);

// What the configuration names that a run the user did not start must not run.
struct AutomaticPins {
  // When the repository's own configuration names credential helpers: the helpers of the
  // user's and the system's configuration, in git's order, as "key=value", which stand instead
  // of all of them. None when the repository names none (git's list then is the user's).
  std::optional<std::vector<std::string>> credential_helpers;
};

// What a run the user did not start adds to that, so that it runs no program the repository
// names, in git itself or in the git processes it starts (a fetch of all remotes runs one
// fetch per remote, which see the same command-line configuration): no hooks, no credential
// helper but the user's own, no "ext::" transport (whose URL is a command), no fetch into
// submodules (whose own configuration names remotes of their own), no command listing the refs
// of an alternate object store and no git:// proxy program.
// A remote's upload-pack cannot be pinned here: git takes the first value it reads, the
// repository's before the command line's. Every automatic run that reaches a remote names that
// one remote and passes "--upload-pack=git-upload-pack" itself.
void add_automatic_pins(platform::ChildCommand& command, const AutomaticPins& pins);

}  // namespace vellumark
