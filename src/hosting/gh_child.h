#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosting/gh_deadlines.h"
#include "platform/child_run.h"

namespace vellumark::hosting {

inline constexpr std::size_t kGhStdoutLimit = 16'777'216;
inline constexpr std::size_t kGhStderrLimit = 65'536;

// Keeps a stream's first `limit` bytes and counts all of them; what is over is read and
// dropped, so gh never stalls on a full pipe and the verdict waits for its end.
class BoundedOutput {
 public:
  explicit BoundedOutput(std::size_t limit);
  // The sink points back at this object.
  BoundedOutput(const BoundedOutput&) = delete;
  BoundedOutput& operator=(const BoundedOutput&) = delete;
  const platform::ChildStdoutSink& sink() const { return sink_; }
  bool over_limit() const { return seen_ > limit_; }
  std::string& bytes() { return bytes_; }

 private:
  std::size_t limit_;
  std::uint64_t seen_ = 0;
  std::string bytes_;
  platform::ChildStdoutSink sink_;
};

// One gh child: its arguments after the program name, its input (none: the null device), where
// its standard output goes and how much of its standard error is kept.
struct GhChildRun {
  std::vector<std::string> arguments;
  std::optional<std::string_view> input;
  const platform::ChildStdoutSink* stdout_sink = nullptr;
  // False: standard error goes to the null device.
  bool stderr_piped = true;
  std::size_t stderr_limit = kGhStderrLimit;
  GhDuration deadline = kGhCommandDeadline;
};

// Starts gh with GH_HOST and the tool search path and runs it to its end in this thread,
// polling every 30 ms: the pipes are drained while the input is written, the deadline ends gh's
// whole process group, and once gh has exited what is left of its group (a grandchild holding a
// pipe) is ended after a bounded drain.
std::expected<platform::ChildRunResult, platform::ChildRunError> run_gh_child(
    const std::string& gh, const GhChildRun& run);

// The message for a run that failed before it had an outcome.
std::string gh_run_error_message(const platform::ChildRunError& error);

// Up to 16,384 bytes of a failure text as UTF-8, ASCII letters lower-cased: what failure
// patterns are looked for in.
std::string failure_text_for_matching(std::string_view bytes);

}  // namespace vellumark::hosting
