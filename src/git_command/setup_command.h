#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "platform/child_command.h"

namespace vellumark {

// What a finished short tool run (ssh-keygen, ssh-add, a configuration read) gave.
struct SetupCommandOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  // 128 + the signal for a tool ended by a signal, so that it never reads as success.
  std::uint32_t exit_code = 0;
};

// The most bytes of each output stream a setup run accepts.
inline constexpr std::size_t kSetupResponseLimit = 65'536;

inline constexpr std::string_view kSetupCommandTimedOut =
    "Setup command timed out. Check the tool and your connection, then retry.";

// Runs a prepared tool with no input and both outputs read to their end, for at most `limit`:
// past it the tool's whole process tree is ended. Fails with the system's text when it cannot
// start, the time-out text, "Tool output exceeded the setup response limit" for a stream over
// 65,536 bytes, or the text of a failed read.
std::expected<SetupCommandOutput, std::string> run_setup_command(platform::ChildCommand command,
                                                                 std::chrono::milliseconds limit);

}  // namespace vellumark
