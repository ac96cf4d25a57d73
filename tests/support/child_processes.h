#pragma once

#include <functional>
#include <vector>

namespace vellumark::testing {

// Runs `body` in `count` forked processes at once: each child waits until all are forked, runs
// body(its index) and exits with what it answers. Gives each child's exit status (-1 for one
// ended by a signal), in index order. A child must report through its exit status, not
// through the test framework.
std::vector<int> run_in_child_processes(int count, const std::function<int(int index)>& body);

}  // namespace vellumark::testing
