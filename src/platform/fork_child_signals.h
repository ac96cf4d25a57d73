#pragma once

namespace vellumark::platform {

// Every signal back to its default action and none blocked, for the child of a fork before it
// runs anything else: async-signal-safe.
void reset_signals_in_fork_child();

}  // namespace vellumark::platform
