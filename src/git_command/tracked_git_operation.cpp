#include "git_command/tracked_git_operation.h"

#include "errors/os_error.h"
#include "git_command/git_environment.h"
#include "git_command/operation_log.h"
#include "git_command/repository_arguments.h"
#include "git_command/slow_git_command.h"
#include "platform/child_run.h"

namespace vellumark {
namespace {

using Clock = std::chrono::steady_clock;

// What a run that was ended says: the reason, then the output so far.
AppError ended_with(std::string_view reason, const std::string& text) {
  std::string message(reason);
  if (!text.empty()) message += "\n" + text;
  return AppError::git_failed(std::move(message));
}

struct TrackedRun {
  const std::filesystem::path& key_path;
  const GitArguments& logged_arguments;
  bool automatic;
};

// Begin the log entry, register, run, unregister, complete the entry.
Result<std::string> track(const TrackedRun& run, const TrackedRunTiming& timing,
                          const std::function<Result<platform::ChildCommand>()>& prepare,
                          const GitArguments& slow_record_arguments) {
  std::optional<std::uint64_t> id =
      begin_git_operation_log_entry(run.key_path, run.logged_arguments, run.automatic);
  CancellationFlag cancel;
  if (id) cancel = register_git_operation(run.key_path, *id);

  Result<platform::ChildCommand> command = prepare();
  Result<std::string> result =
      command ? run_git_process(run.key_path, slow_record_arguments, std::move(*command), cancel,
                                id, run.automatic, timing)
              : Result<std::string>(std::unexpected(command.error()));

  if (id) unregister_git_operation(run.key_path, *id);
  bool succeeded = result.has_value();
  std::string log_text = succeeded ? *result : format_app_error(result.error());
  if (id) {
    finish_git_operation_log_entry(*id, run.key_path, succeeded, log_text);
  } else {
    append_git_operation_log_entry(run.key_path, run.logged_arguments, succeeded, log_text,
                                   run.automatic);
  }
  return result;
}

Result<platform::ChildCommand> tracked_command(bool automatic) {
  platform::ChildCommand command = VM_TRY(new_git_command());
  if (automatic) {
    if (auto applied = apply_noninteractive_git_env(command); !applied) {
      return std::unexpected(AppError::git_failed(applied.error()));
    }
  }
  return command;
}

}  // namespace

Result<std::string> run_git_process(const std::filesystem::path& key_path,
                                    const GitArguments& arguments, platform::ChildCommand command,
                                    const CancellationFlag& cancel,
                                    std::optional<std::uint64_t> log_entry, bool time_limited,
                                    const TrackedRunTiming& timing) {
  Clock::time_point started = Clock::now();
  // Nothing of a tracked run reads its standard input; an interactive credential prompt goes
  // through the askpass helpers, never through a pipe of ours.
  command.stdin_from(platform::ChildInput::Null);
  command.stdout_to(platform::ChildOutput::Pipe).stderr_to(platform::ChildOutput::Pipe);

  platform::ChildRunOptions options;
  options.tick_interval = timing.poll_interval;
  options.kill_grace = timing.kill_grace;
  if (time_limited) options.time_limit = timing.automatic_time_limit;
  if (cancel) options.cancel_requested = [&cancel] { return cancel->load(); };
  Clock::time_point progress_mark = started;
  std::string last_progress;
  if (log_entry) {
    options.on_tick = [&](const platform::ChildProgress& progress) {
      Clock::time_point now = Clock::now();
      if (now - progress_mark < timing.progress_interval) return;
      progress_mark = now;
      std::string text = combine_git_output(progress.stdout_bytes, progress.stderr_bytes);
      if (text == last_progress) return;
      last_progress = text;
      update_git_operation_progress(*log_entry, key_path, last_progress);
    };
  }

  auto run = platform::run_child(command, options);
  if (!run) {
    std::string reason = os_error_text(run.error().error_number);
    if (run.error().stage == platform::ChildRunError::Stage::Start) {
      return std::unexpected(AppError::git_unavailable(reason));
    }
    return std::unexpected(AppError::git_failed(reason));
  }
  auto exit_code = static_cast<std::uint32_t>(run->status.code);
  log_slow_git_command(key_path, arguments, Clock::now() - started, exit_code);
  std::string text = combine_git_output(run->stdout_bytes, run->stderr_bytes);
  switch (run->ending) {
    case platform::ChildEnding::Cancelled:
      return std::unexpected(ended_with(kGitOperationCancelled, text));
    case platform::ChildEnding::TimedOut:
      return std::unexpected(ended_with(kAutomaticGitTimedOut, text));
    case platform::ChildEnding::Exited:
      break;
  }
  if (!run->status.success()) return std::unexpected(AppError::git_failed(std::move(text)));
  return text;
}

Result<std::string> run_tracked_git_operation(const std::filesystem::path& repository,
                                              const GitArguments& arguments, bool automatic,
                                              const TrackedRunTiming& timing) {
  auto prepare = [&]() -> Result<platform::ChildCommand> {
    platform::ChildCommand command = VM_TRY(tracked_command(automatic));
    add_repository_arguments(command, repository);
    command.args(arguments);
    return command;
  };
  return track(TrackedRun{repository, arguments, automatic}, timing, prepare, arguments);
}

Result<std::string> run_tracked_git_clone(const std::filesystem::path& key_path,
                                          const GitArguments& arguments,
                                          const std::filesystem::path& destination, bool automatic,
                                          const TrackedRunTiming& timing) {
  GitArguments logged = arguments;
  logged.push_back(repository_text(destination));
  auto prepare = [&]() -> Result<platform::ChildCommand> {
    platform::ChildCommand command = VM_TRY(tracked_command(automatic));
    command.args(arguments);
    command.arg(destination.native());
    return command;
  };
  return track(TrackedRun{key_path, logged, automatic}, timing, prepare, arguments);
}

}  // namespace vellumark
