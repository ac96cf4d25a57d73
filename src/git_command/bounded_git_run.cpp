/*
 * Collects a command's standard output through a stream_child_output sink that declines once one
 * byte past the bound is held, and reports that early stop as stdout_over_limit.
 */
#include "git_command/bounded_git_run.h"

#include "errors/try.h"
#include "git_command/child_output_stream.h"

namespace vellumark {

Result<BoundedGitOutput> run_git_bounded(platform::ChildCommand command, std::size_t stdout_limit,
                                         const GitRunDeadline& deadline) {
  BoundedGitOutput output;
  // Never more than one byte past the bound leaves the pipe.
  const std::size_t stdout_keep = stdout_limit + 1;
  ChildStdoutSink sink;
  sink.room = [&] { return stdout_keep - output.stdout_bytes.size(); };
  sink.take = [&](std::string_view bytes) {
    output.stdout_bytes.append(bytes.substr(0, stdout_keep - output.stdout_bytes.size()));
    // With a limit of 10, a total of 10 bytes lets the run go on and the 11th stops it.
    return output.stdout_bytes.size() <= stdout_limit;
  };
  StreamedChildRun run = VM_TRY(stream_child_output(std::move(command), sink, deadline));
  output.exit_code = run.exit_code;
  output.stderr_bytes = std::move(run.stderr_bytes);
  output.stdout_over_limit = run.stopped;
  return output;
}

}  // namespace vellumark
