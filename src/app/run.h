#pragma once

namespace vellumark {

// Turns the process into the desktop application and runs its event loop; the exit status.
int run(int argc, char** argv);

}  // namespace vellumark
