#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace vellumark {

// Moves an unreadable state file (or whatever blocks its path, a folder too) aside, so that
// the program can go on with the defaults without losing what was there: to "{name}.corrupt",
// or, when that is taken, to "{name}.corrupt-{UTC time}" ("-20240102T030405Z", then "-2", "-3"
// … within one second). An earlier set-aside is never replaced. Call it with the file's lock
// held, so that no process sets aside a file another one has just written. A failure names the
// file.
std::expected<std::filesystem::path, std::string> set_aside_corrupt_file(
    const std::filesystem::path& file,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// An unreadable state file that was moved aside.
struct SetAsideNote {
  std::filesystem::path file;
  std::filesystem::path moved_to;
  std::string reason;
};

// The diagnostics record of a set-aside: kind "state_file_corrupt", "file=… moved_to=…
// reason=…".
void record_set_aside(const SetAsideNote& note);

}  // namespace vellumark
