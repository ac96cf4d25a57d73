#pragma once

// The fetch refspecs of one remote, read from a configuration snapshot and refused exactly where
// git_remote_lookup would fail. That function is not used: libgit2 1.5 leaks a regular
// expression match block for every configuration entry on each call, hundreds of megabytes on
// a configuration with thousands of branches.

#include <string>
#include <vector>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"

namespace vellumark {

// In configuration order. Refuses a name git would not accept as a remote's, a remote with
// neither "url" nor "pushurl", a fetch or push refspec that does not parse and a prune setting
// that is not a boolean.
Result<std::vector<libgit2::Refspec>> read_remote_fetch_refspecs(git_config* config,
                                                                 const std::string& remote);

}  // namespace vellumark
