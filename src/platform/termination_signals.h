#pragma once

#include <functional>

namespace vellumark::platform {

// Makes the program's children end with it; called early in main, while the process is small
// (the guard of child_groups.h is started here as a copy of it). From then on SIGTERM, SIGINT
// and SIGHUP end the child groups before anything else: the handler only writes the signal's
// number to a pipe; a thread of its own ends the groups and then runs the exit action, or,
// while none is set, ends the process the way the signal would have. A signal that comes after
// the action ran ends the process at once. Later calls do nothing.
void end_children_with_program();

// The program's own way out after its children have ended (the window quits its event loop),
// run on the signal thread with the signal's number. An empty action restores the signal's own
// ending.
void set_termination_action(std::function<void(int)> action);

}  // namespace vellumark::platform
