/*
 * Runs git while keeping an operation log entry and a cancel registration in step with it. Each
 * entry point settles two argument lists, the one git gets and the one the log shows, and then
 * builds a TrackedEntry. That object must be built before run_git, because its constructor writes
 * the cancel handle, timing, deadline and progress callback into the run. Once git has returned,
 * complete() closes the entry with the outcome, on success and on failure alike.
 */
#include "git_command/tracked_git_operation.h"

#include "git_command/operation_log.h"

namespace vellumark {
namespace {

// A begun log entry and the registration that lets the user cancel the run through its id.
class TrackedEntry {
 public:
  // Changes `run` in place. `run.automatic` must be set beforehand, and a deadline already in the
  // run is replaced.
  TrackedEntry(GitRun& run, const GitArguments& logged_arguments,
               const std::filesystem::path& key_path, const TrackedRunTiming& timing)
      : key_path_(key_path),
        arguments_(logged_arguments),
        automatic_(run.automatic),
        id_(begin_git_operation_log_entry(key_path, logged_arguments, run.automatic)) {
    // Without an entry id there is nothing to register, so the run gets no cancel handle here and
    // no progress callback below.
    if (id_) run.cancel = register_git_operation(key_path, *id_);
    run.key_path = key_path;
    run.poll_interval = timing.poll_interval;
    run.progress_interval = timing.progress_interval;
    run.kill_grace = timing.kill_grace;
    // A user-started operation has no time limit: the user can cancel it.
    run.deadline = std::nullopt;
    if (run.automatic) {
      run.deadline = GitRunDeadline{timing.automatic_time_limit, kAutomaticGitDeadline.message};
    }
    if (id_) {
      // The callback holds `this`, so the entry must stay alive and in place until run_git has
      // returned.
      run.on_progress = [this](std::string_view out, std::string_view err) {
        std::string text = combine_git_output(out, err);
        // Output that has not changed since the last report does not touch the log again.
        if (text == last_progress_) return;
        last_progress_ = std::move(text);
        update_git_operation_progress(*id_, key_path_, last_progress_);
      };
    }
  }
  // A copy would leave the progress callback pointing at the first object and could complete the
  // same entry twice.
  TrackedEntry(const TrackedEntry&) = delete;
  TrackedEntry& operator=(const TrackedEntry&) = delete;

  // Call once, after the run has ended. The id is unregistered first, so a finished entry can no
  // longer be cancelled through it. If no entry could be begun, a finished one is appended
  // instead, and the outcome is still logged.
  void complete(bool succeeded, std::string_view text) {
    if (id_) {
      unregister_git_operation(key_path_, *id_);
      finish_git_operation_log_entry(*id_, key_path_, succeeded, text);
    } else {
      append_git_operation_log_entry(key_path_, arguments_, succeeded, text, automatic_);
    }
  }

 private:
  std::filesystem::path key_path_;
  GitArguments arguments_;
  bool automatic_;
  // None when the log entry could not be begun; this decides between updating an entry and
  // appending one.
  std::optional<std::uint64_t> id_;
  std::string last_progress_;
};

// Begin the log entry, register, run, unregister, complete the entry.
Result<std::string> track(GitRun run, const GitArguments& logged_arguments,
                          const std::filesystem::path& key_path, const TrackedRunTiming& timing) {
  TrackedEntry entry(run, logged_arguments, key_path, timing);
  Result<std::string> result = checked_text(run_git(run));
  entry.complete(result.has_value(), result ? *result : format_app_error(result.error()));
  return result;
}

}  // namespace

Result<std::string> run_tracked_git_operation(const std::filesystem::path& repository,
                                              const GitArguments& arguments, bool automatic,
                                              const TrackedRunTiming& timing) {
  GitRun run;
  run.repository = repository;
  run.arguments = arguments;
  run.automatic = automatic;
  return track(std::move(run), arguments, repository, timing);
}

Result<std::string> run_tracked_git_clone(const std::filesystem::path& key_path,
                                          const GitArguments& arguments,
                                          const std::filesystem::path& destination, bool automatic,
                                          const TrackedRunTiming& timing) {
  // The destination is written in two forms: as display text in the log, and in its native form as
  // git's last argument.
  GitArguments logged = arguments;
  logged.push_back(repository_text(destination));
  GitRun run;
  run.arguments = arguments;
  run.arguments.push_back(destination.native());
  // The shown arguments leave the destination out; only `logged` carries it in display form.
  run.shown_arguments = arguments;
  run.automatic = automatic;
  return track(std::move(run), logged, key_path, timing);
}

Result<GitOutput> run_tracked_git(GitRun run, const TrackedRunTiming& timing) {
  // Falls back from the run's key path to its repository, then to an empty path. Taken as a copy,
  // before the entry writes the key path into the run.
  std::filesystem::path key_path = run.key_path.value_or(run.repository.value_or(""));
  GitArguments logged = run.shown_arguments.value_or(run.arguments);
  TrackedEntry entry(run, logged, key_path, timing);
  Result<GitOutput> result = run_git(run);
  // A git that ran but exited with an error still gives a result here: the entry is marked failed
  // with git's output, and the caller receives that output to judge for itself.
  if (result) {
    entry.complete(result->succeeded(), combine_git_output(*result));
  } else {
    entry.complete(false, format_app_error(result.error()));
  }
  return result;
}

}  // namespace vellumark
