#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumark::platform::update {

// The executable and the arguments this process started with, read once at start: after an
// update has been switched in, "/proc/self/exe" names the replaced file, while a restart must
// run the program now at the same path.
struct LaunchRecord {
  std::filesystem::path executable;
  std::vector<std::string> arguments;  // argv, the program's name first
};

// Reads /proc/self/exe and /proc/self/cmdline; later calls keep the first record.
void remember_launch();
// The record remembered at start (read now if nothing was remembered).
const LaunchRecord& launch_record();

// Replaces the process with a new run of the recorded executable and arguments; returns only
// when that fails, with the reason.
std::string exec_recorded_launch();

}  // namespace vellumark::platform::update
