/*
 * Turns a GitRun description into a finished git process and its result. run_git counts the run,
 * calls execute and logs the outcome; execute has prepare_command build the command, runs it and
 * maps the ending to a GitOutput or an error. A non-zero exit is still a GitOutput from run_git,
 * and run_git_checked and run_git_read are the variants that turn it into an error. An automatic
 * run in a repository first reads that repository's credential helper configuration, so preparing
 * it can itself need further git runs.
 */
#include "git_command/git_runner.h"

#include <atomic>

#include "errors/os_error.h"
#include "git_command/git_environment.h"
#include "git_command/git_failure.h"
#include "git_command/git_pins.h"
#include "git_command/logged_git_runs.h"
#include "git_command/neutral_folder.h"
#include "git_command/repository_arguments.h"
#include "git_command/slow_git_command.h"
#include "git_command/verbs/git_config.h"
#include "git_command/version_gate.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using Clock = std::chrono::steady_clock;

// The reason a run was ended, then what it had printed.
AppError ended_with(std::string_view reason, const GitOutput& output, GitFailure failure) {
  // The reason stays on the first line; printed text follows on the next, and with no output there
  // is no trailing line feed.
  std::string message(reason);
  std::string text = combine_git_output(output);
  if (!text.empty()) message += "\n" + text;
  return AppError::git_failed(std::move(message)).with_git_failure(failure);
}

// git's messages stay untranslated whatever the user's locale, so that a failure can be
// classified by them; the rest of the locale (character handling) is the user's.
void untranslate_messages(platform::ChildCommand& command) {
  // LC_ALL overrides every other locale variable, so LC_MESSAGES would have no effect beside it.
  // LC_ALL=de_DE.UTF-8 becomes LC_CTYPE=de_DE.UTF-8 with LC_MESSAGES=C. An empty LC_ALL counts as
  // unset and can stay.
  if (auto all = platform::process_environment_value("LC_ALL"); all && !all->empty()) {
    command.remove_env("LC_ALL");
    command.set_env("LC_CTYPE", *all);
  }
  command.set_env("LC_MESSAGES", "C");
}

// One read of the configuration by a run of git that itself starts nothing, within the
// deadline of the run it prepares when that is shorter.
Result<std::string> configured_keys(GitRun read, const GitRun& for_run) {
  // The read must come with a deadline of its own, since its limit is dereferenced here. A read
  // allowed 10 seconds for a run allowed 3 gets 3, along with that run's timeout message. The
  // limit applies to each read separately and is not taken off the run's own time.
  if (for_run.deadline && for_run.deadline->limit < read.deadline->limit) {
    read.deadline = for_run.deadline;
  }
  return read_config_keys(read);
}

Result<AutomaticPins> automatic_pins(const GitRun& run) {
  const std::filesystem::path& repository = *run.repository;
  AutomaticPins pins;
  // A failure of this read fails the whole run, because without it the repository's helpers could
  // go unnoticed.
  bool own_helpers =
      !VM_TRY(configured_keys(credential_helper_keys_run(repository, "--local"), run)).empty();
  // A git older than 2.20 knows no worktree configuration, which then names nothing.
  Result<std::string> worktree =
      configured_keys(credential_helper_keys_run(repository, "--worktree"), run);
  if (worktree && !worktree->empty()) own_helpers = true;
  // Leaving credential_helpers unset means git's own list stays in force, which is right when the
  // repository adds nothing to it.
  if (!own_helpers) return pins;
  std::vector<std::string> kept;
  // System before global is the order in which git reads these files, so the kept helpers keep
  // their order.
  for (std::string_view scope : {"--system", "--global"}) {
    std::string listed =
        VM_TRY(configured_keys(credential_helper_keys_run(repository, scope), run));
    for (const ConfigEntry& entry : parse_config_list(listed)) {
      // git splits "-c" at the first "=": a key holding one cannot be given again.
      if (entry.key.find('=') == std::string::npos) kept.push_back(entry.key + "=" + entry.value);
    }
  }
  // Set even when no helper was kept: an empty list still makes add_automatic_pins reset the
  // helpers, while an unset one would leave the repository's active.
  pins.credential_helpers = std::move(kept);
  return pins;
}

// The order of steps matters. Repository arguments and "-c" pins are options of git itself and
// must stand before the verb that opens run.arguments. The caller's environment is set last, so it
// wins over the values set above it.
Result<platform::ChildCommand> prepare_command(const GitRun& run) {
  platform::ChildCommand command = VM_TRY(new_git_command());
  if (run.automatic) {
    if (auto applied = apply_noninteractive_git_env(command); !applied) {
      return std::unexpected(AppError::git_failed(applied.error()));
    }
  }
  if (run.repository) {
    add_repository_arguments(command, *run.repository);
  } else {
    start_outside_any_repository(command);
  }
  add_pinned_configuration(command);
  if (run.automatic) {
    AutomaticPins pins;
    // Without a repository there is no local configuration to read, so the default pins suffice.
    if (run.repository) pins = VM_TRY(automatic_pins(run));
    add_automatic_pins(command, pins);
  }
  command.args(run.arguments);
  untranslate_messages(command);
  if (!run.optional_locks) command.set_env("GIT_OPTIONAL_LOCKS", "0");
  for (const auto& [name, value] : run.environment) command.set_env(name, value);
  // This replaces the null input that an automatic run was given earlier, but only when there is
  // something to send.
  command.stdin_from(run.input ? platform::ChildInput::Pipe : platform::ChildInput::Null);
  command.stdout_to(platform::ChildOutput::Pipe).stderr_to(platform::ChildOutput::Pipe);
  return command;
}

// A run that can be cancelled or reports progress is a tracked operation: its failures to
// read are git failures, where a short run's are an unusable git.
bool tracked(const GitRun& run) { return run.cancel != nullptr || run.on_progress != nullptr; }

Result<GitOutput> execute(const GitRun& run) {
  platform::ChildCommand command = VM_TRY(prepare_command(run));
  // Taken after preparation, so the time reported as slow leaves out the version check and the
  // configuration reads.
  Clock::time_point started = Clock::now();

  GitOutput output;
  platform::ChildRunOptions options;
  if (run.input) options.input = *run.input;
  if (run.deadline) options.time_limit = run.deadline->limit;
  options.tick_interval = run.poll_interval;
  options.kill_grace = run.kill_grace;
  options.end_group_after_exit = run.end_group_after_exit;
  options.drain_after_exit = run.drain_after_exit;
  options.gather_output = run.gather_output;
  // The callbacks here and below hold references to run and to locals of this function, which is
  // sound because they are used during run_child, before this function returns.
  if (run.cancel) options.cancel_requested = [&run] { return run.cancel->load(); };
  Clock::time_point progress_mark = started;
  if (run.on_progress) {
    options.on_tick = [&](const platform::ChildProgress& progress) {
      Clock::time_point now = Clock::now();
      // Ticks come at the poll interval, reports at most once per progress interval. With 50 ms
      // and 200 ms, about every fourth tick reports, and the first report waits a full interval
      // too.
      if (now - progress_mark < run.progress_interval) return;
      progress_mark = now;
      run.on_progress(progress.stdout_bytes, progress.stderr_bytes);
    };
  }
  // A bounded read keeps one byte past the bound, which tells exactly the bound from more.
  platform::ChildStdoutSink bounded;
  if (run.stdout_limit) {
    // With a limit of 10, keep is 11: ten bytes pass, and an eleventh makes take return false and
    // ends git. take never appends beyond keep, so the subtraction in room cannot go below zero.
    const std::size_t keep = *run.stdout_limit + 1;
    bounded.room = [&output, keep] { return keep - output.stdout_bytes.size(); };
    bounded.take = [&output, keep, limit = *run.stdout_limit](std::string_view bytes) {
      output.stdout_bytes.append(bytes.substr(0, keep - output.stdout_bytes.size()));
      return output.stdout_bytes.size() <= limit;
    };
    options.stdout_sink = &bounded;
  } else if (run.stdout_sink) {
    options.stdout_sink = run.stdout_sink;
  }
  // With a sink, standard output does not gather in the child result, so the gathering limit is
  // there for standard error.
  if (options.stdout_sink) options.output_limit = kStreamedRunStderrBytes;

  auto finished = platform::run_child(command, options);
  if (!finished) {
    std::string reason = os_error_text(finished.error().error_number);
    // A failed start is unusable git for every run. A failure while feeding input is a git failure
    // for every run. Other stages depend on tracked: unusable for a short run, a git failure for a
    // tracked one.
    bool unusable =
        finished.error().stage == platform::ChildRunError::Stage::Start ||
        (finished.error().stage != platform::ChildRunError::Stage::Input && !tracked(run));
    if (finished.error().stage == platform::ChildRunError::Stage::Start) {
      return std::unexpected(
          AppError::git_unavailable(std::move(reason)).with_git_failure(GitFailure::NotStarted));
    }
    return std::unexpected(unusable ? AppError::git_unavailable(reason)
                                    : AppError::git_failed(reason));
  }
  output.exit_code = static_cast<std::uint32_t>(finished->status.code);
  // With a sink the bytes went elsewhere or are already in output, and this move would overwrite
  // those of a bounded read.
  if (!options.stdout_sink) output.stdout_bytes = std::move(finished->stdout_bytes);
  output.stderr_bytes = std::move(finished->stderr_bytes);
  output.output_held_open = finished->output_held_open;
  // Called before the ending is examined, so runs that timed out or were cancelled are passed on
  // as well.
  log_slow_git_command(run.key_path ? *run.key_path : run.repository.value_or(""),
                       run.shown_arguments ? *run.shown_arguments : run.arguments,
                       Clock::now() - started, output.exit_code);
  switch (finished->ending) {
    case platform::ChildEnding::TimedOut:
      // A time limit is set only from run.deadline, so a timed-out run has one to take the message
      // from.
      return std::unexpected(ended_with(run.deadline->message, output, GitFailure::TimedOut));
    case platform::ChildEnding::Cancelled:
      return std::unexpected(ended_with(kGitOperationCancelled, output, GitFailure::Cancelled));
    case platform::ChildEnding::Stopped:
      (run.stdout_limit ? output.stdout_over_limit : output.stopped) = true;
      return output;
    case platform::ChildEnding::Exited:
      break;
  }
  // Only a run that ended by itself is classified; one stopped early returned above and keeps
  // Unclassified.
  if (output.exit_code != 0) output.failure = classify_git_failure(output.stderr_bytes);
  return output;
}

}  // namespace

Result<std::string> checked_text(const Result<GitOutput>& result) {
  if (!result) return std::unexpected(result.error());
  // This covers runs stopped early or over the limit too, since succeeded rejects them whatever
  // their exit code.
  if (!result->succeeded()) return std::unexpected(git_failure(*result));
  return combine_git_output(*result);
}

Result<platform::ChildCommand> new_git_command() {
  auto command = git_base_command();
  if (!command) return std::unexpected(AppError::git_unavailable(command.error()));
  // The gate gets the program path of this very command, so the version checked belongs to the git
  // that will run.
  auto gate = check_git_version_of(command->program().native());
  if (!gate) return std::unexpected(AppError::git_unavailable(gate.error()));
  return std::move(*command);
}

Result<std::filesystem::path> git_program_path() {
  platform::ChildCommand command = VM_TRY(new_git_command());
  return command.program();
}

GitRun repository_run(const std::filesystem::path& repository, GitArguments arguments) {
  GitRun run;
  run.repository = repository;
  run.arguments = std::move(arguments);
  return run;
}

GitRun repository_run(const std::filesystem::path& repository, std::string_view verb,
                      GitArguments options) {
  GitArguments arguments;
  arguments.reserve(options.size() + 1);
  arguments.emplace_back(verb);
  // options is taken by value, so its strings can be moved out; the verb has to stay in front of
  // them.
  for (std::string& option : options) arguments.push_back(std::move(option));
  return repository_run(repository, std::move(arguments));
}

namespace {
std::atomic<std::uint64_t> runs_started{0};
}  // namespace

// Relaxed order is enough for a plain counter that publishes no other data.
std::uint64_t git_runs_started() { return runs_started.load(std::memory_order_relaxed); }

Result<GitOutput> run_git(const GitRun& run) {
  // Counted before execute, so a run that fails in preparation is included.
  runs_started.fetch_add(1, std::memory_order_relaxed);
  Result<GitOutput> result = execute(run);
  // The conditional yields a temporary path, which this reference keeps alive until the function
  // returns. A run with neither key path nor repository is recorded under an empty path.
  const std::filesystem::path& key = run.key_path ? *run.key_path : run.repository.value_or("");
  const GitArguments& shown = run.shown_arguments ? *run.shown_arguments : run.arguments;
  switch (run.logging) {
    case GitLogging::None:
      break;
    case GitLogging::Output:
      record_git_run_result(key, shown, result);
      break;
    case GitLogging::Checked:
      // The log gets the text or error a checking caller would see, while the caller still
      // receives the raw result.
      record_git_text_result(key, shown, checked_text(result));
      break;
  }
  return result;
}

Result<GitOutput> run_git_checked(const GitRun& run) {
  GitOutput output = VM_TRY(run_git(run));
  // The error text joins both streams, unlike that of run_git_read, because some git commands
  // explain a failure on standard output.
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  return output;
}

Result<GitOutput> run_git_read(const GitRun& run) {
  GitOutput output = VM_TRY(run_git(run));
  // Standard output is left out of the error, as for a read it is data and not a message.
  if (!output.succeeded()) return std::unexpected(git_stderr_failure(output));
  return output;
}

AppError git_failure(const GitOutput& output) {
  return git_failure(output, combine_git_output(output));
}

AppError git_failure(const GitOutput& output, std::string text) {
  // The class was settled in execute from standard error, so a caller may pass any text without
  // changing it.
  return AppError::git_failed(std::move(text)).with_git_failure(output.failure);
}

}  // namespace vellumark

namespace vellumark {

AppError git_stderr_failure(const GitOutput& output) {
  // Decoded and trimmed only: progress redraws and control sequences inside the text stay, unlike
  // in combine_git_output.
  std::string text = text::to_utf8_lossy(output.stderr_bytes);
  return git_failure(output, std::string(trim_unicode_space(text)));
}

}  // namespace vellumark
