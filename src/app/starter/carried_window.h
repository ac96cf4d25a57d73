#pragma once

#include <string>

namespace vellumark {

// The installed program is one file that carries the window program within it. Starting the
// window runs that copy from a sealed memory file, so the file on disk stays one whole version
// through an update, while git's editors, the SSH command and the other helper modes start
// without loading the window's GTK and WebKit libraries (binding their symbols took about
// 140 ms of every helper start). Replaces this process with the window program, which is told
// the installed file's path; returns only on failure, with the reason.
std::string run_carried_window(char** argv);

}  // namespace vellumark
