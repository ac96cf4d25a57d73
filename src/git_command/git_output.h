#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The raw result of one finished git run. A run killed by a signal has exit code 128 + the
// signal number, so it never reads as success.
struct GitOutput {
  std::uint32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
  // Standard output passed the run's bound: reading stopped one byte past it and git was
  // ended, so the exit code says nothing.
  bool stdout_over_limit = false;
  // The output sink declined more: git was ended, so the exit code says nothing.
  bool stopped = false;
  // git exited while a descendant still held its output open: what was read may be cut short.
  bool output_held_open = false;
  // The class of a failed run (by its standard error); Unclassified for a success.
  GitFailure failure = GitFailure::Unclassified;

  bool succeeded() const { return exit_code == 0 && !stdout_over_limit && !stopped; }
};

// The display text of one stream: decoded lossily, carriage-return redraws reduced to their
// last state (a carriage return before a line feed only ends the line), terminal control
// sequences removed, trailing blanks and empty lines dropped, the whole trimmed.
std::string split_progress_lines(std::string_view bytes);

// The display text of a run: standard output's text, then standard error's, joined by a line
// feed when both have any.
std::string combine_git_output(std::string_view stdout_bytes, std::string_view stderr_bytes);
inline std::string combine_git_output(const GitOutput& output) {
  return combine_git_output(output.stdout_bytes, output.stderr_bytes);
}

}  // namespace vellumark
