#pragma once

// Reads that must not fetch: in a partial clone git fetches each object it lacks from the
// promisor remote as it needs it, one network round trip after another. A read that can do
// without such objects (the line totals of a history page, say) runs with that fetch refused:
// it fails where an object is missing, and fetches nothing.

#include "git_command/git_runner.h"

namespace vellumark {

// The run with git's lazy fetch turned off: GIT_NO_LAZY_FETCH for gits that know it (2.44 and
// newer), and for older ones every transport refused to the fetch git would start.
GitRun local_objects_only(GitRun run);

}  // namespace vellumark
