#pragma once

// The recording desktop terminal (tests/support/stand_in_terminal/) for one test: an
// "x-terminal-emulator" in a bin folder of its own that a test puts on the tool search path. It
// writes the arguments it was started with and its folder to a log and exits, running nothing.
// The log is the file named by STAND_IN_TERMINAL_LOG, which this object sets for the process
// (its children inherit it) while it lives; a journey that starts the application with an
// environment of its own passes environment() along.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

struct TerminalCall {
  std::vector<std::string> argv;
  std::filesystem::path cwd;
};

class RecordingTerminal {
 public:
  RecordingTerminal();
  RecordingTerminal(const RecordingTerminal&) = delete;
  RecordingTerminal& operator=(const RecordingTerminal&) = delete;

  // The folder holding "x-terminal-emulator", and the program itself.
  std::filesystem::path bin() const { return folder_ / "bin"; }
  std::filesystem::path program() const { return bin() / "x-terminal-emulator"; }
  std::filesystem::path log_file() const { return folder_ / "terminal-calls.jsonl"; }
  std::vector<std::pair<std::string, std::string>> environment() const;

  // Every start so far, in order.
  std::vector<TerminalCall> calls() const;
  // Waits up to `limit` for `count` starts to be logged (the terminal is started detached, so
  // its log line comes a moment after the call that started it) and gives them all.
  std::vector<TerminalCall> wait_for_calls(std::size_t count,
                                           std::chrono::milliseconds limit) const;

 private:
  TempDir folder_;
  ScopedVariable log_variable_;
};

}  // namespace vellumark::testing
