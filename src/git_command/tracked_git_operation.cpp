#include "git_command/tracked_git_operation.h"

#include "git_command/operation_log.h"

namespace vellumark {
namespace {

// Begin the log entry, register, run, unregister, complete the entry.
Result<std::string> track(GitRun run, const GitArguments& logged_arguments,
                          const std::filesystem::path& key_path, const TrackedRunTiming& timing) {
  std::optional<std::uint64_t> id =
      begin_git_operation_log_entry(key_path, logged_arguments, run.automatic);
  if (id) run.cancel = register_git_operation(key_path, *id);

  run.key_path = key_path;
  run.poll_interval = timing.poll_interval;
  run.progress_interval = timing.progress_interval;
  run.kill_grace = timing.kill_grace;
  // A user-started operation has no time limit: the user can cancel it.
  run.deadline = std::nullopt;
  if (run.automatic) {
    run.deadline = GitRunDeadline{timing.automatic_time_limit, kAutomaticGitDeadline.message};
  }
  std::string last_progress;
  if (id) {
    run.on_progress = [&](std::string_view out, std::string_view err) {
      std::string text = combine_git_output(out, err);
      if (text == last_progress) return;
      last_progress = std::move(text);
      update_git_operation_progress(*id, key_path, last_progress);
    };
  }

  Result<std::string> result = checked_text(run_git(run));

  if (id) unregister_git_operation(key_path, *id);
  bool succeeded = result.has_value();
  std::string log_text = succeeded ? *result : format_app_error(result.error());
  if (id) {
    finish_git_operation_log_entry(*id, key_path, succeeded, log_text);
  } else {
    append_git_operation_log_entry(key_path, logged_arguments, succeeded, log_text, run.automatic);
  }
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
  GitArguments logged = arguments;
  logged.push_back(repository_text(destination));
  GitRun run;
  run.arguments = arguments;
  run.arguments.push_back(destination.native());
  run.shown_arguments = arguments;
  run.automatic = automatic;
  return track(std::move(run), logged, key_path, timing);
}

}  // namespace vellumark
