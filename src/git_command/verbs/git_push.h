#pragma once

// "git push" of refspecs to one remote.

#include <string>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// A remote ref that may only be overwritten while it still names `expected`.
struct PushLease {
  std::string ref;
  std::string expected;
};

// How the options end before the remote: both keep a remote or refspec beginning with "-" from
// reading as an option.
enum class PushOptionsEnd { EndOfOptions, DoubleDash };

// One push with progress. `exact_refs_only` sends nothing but the refspecs given: no tags
// followed, no mirror and no submodules pushed along, whatever the configuration says.
struct PushDescription {
  std::string remote{};
  std::vector<std::string> refspecs{};
  std::vector<PushLease> leases{};
  bool atomic = false;
  bool exact_refs_only = false;
  bool set_upstream = false;
  PushOptionsEnd options_end = PushOptionsEnd::DoubleDash;
};

GitArguments push_arguments(const PushDescription& push);

}  // namespace vellumark
