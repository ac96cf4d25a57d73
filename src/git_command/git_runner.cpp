#include "git_command/git_runner.h"

#include "errors/os_error.h"
#include "git_command/git_environment.h"
#include "git_command/repository_arguments.h"
#include "git_command/slow_git_command.h"
#include "git_command/version_gate.h"
#include "platform/child_run.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using Clock = std::chrono::steady_clock;

enum class InputMode { None, Bytes };

Result<GitOutput> run_prepared(platform::ChildCommand& command,
                               const std::filesystem::path& repository,
                               const GitArguments& arguments, const GitRunDeadline& deadline,
                               InputMode mode, std::string_view input) {
  command.stdin_from(mode == InputMode::Bytes ? platform::ChildInput::Pipe
                                              : platform::ChildInput::Null);
  command.stdout_to(platform::ChildOutput::Pipe).stderr_to(platform::ChildOutput::Pipe);
  platform::ChildRunOptions options;
  options.input = input;
  options.time_limit = deadline.limit;
  Clock::time_point started = Clock::now();
  auto run = platform::run_child(command, options);
  if (!run) {
    std::string reason = os_error_text(run.error().error_number);
    if (run.error().stage == platform::ChildRunError::Stage::Start) {
      return std::unexpected(AppError::git_unavailable(reason));
    }
    if (mode == InputMode::Bytes) return std::unexpected(AppError::git_failed(reason));
    return std::unexpected(AppError::git_unavailable(reason));
  }
  auto exit_code = static_cast<std::uint32_t>(run->status.code);
  log_slow_git_command(repository, arguments, Clock::now() - started, exit_code);
  GitOutput output{exit_code, std::move(run->stdout_bytes), std::move(run->stderr_bytes)};
  if (run->ending == platform::ChildEnding::TimedOut) {
    std::string text = combine_git_output(output);
    std::string message(deadline.message);
    if (!text.empty()) message += "\n" + text;
    return std::unexpected(AppError::git_failed(std::move(message)));
  }
  return output;
}

Result<platform::ChildCommand> repository_command(const std::filesystem::path& repository) {
  platform::ChildCommand command = VM_TRY(new_git_command());
  add_repository_arguments(command, repository);
  return command;
}

}  // namespace

Result<platform::ChildCommand> new_git_command() {
  auto command = git_base_command();
  if (!command) return std::unexpected(AppError::git_unavailable(command.error()));
  auto gate = check_git_version_of(command->program().native());
  if (!gate) return std::unexpected(AppError::git_unavailable(gate.error()));
  return std::move(*command);
}

Result<GitOutput> run_git(const std::filesystem::path& repository, const GitArguments& arguments,
                          const GitEnvironment& environment, const GitRunDeadline& deadline) {
  platform::ChildCommand command = VM_TRY(repository_command(repository));
  if (!arguments.empty() && arguments.front() == "status") {
    command.set_env("GIT_OPTIONAL_LOCKS", "0");
  }
  command.args(arguments);
  for (const auto& [name, value] : environment) command.set_env(name, value);
  return run_prepared(command, repository, arguments, deadline, InputMode::None, {});
}

Result<GitOutput> run_git_checked(const std::filesystem::path& repository,
                                  const GitArguments& arguments, const GitEnvironment& environment,
                                  const GitRunDeadline& deadline) {
  GitOutput output = VM_TRY(run_git(repository, arguments, environment, deadline));
  if (!output.succeeded()) return std::unexpected(AppError::git_failed(combine_git_output(output)));
  return output;
}

Result<std::string> run_git_output_text(const std::filesystem::path& repository,
                                        const GitArguments& arguments,
                                        const GitRunDeadline& deadline) {
  GitOutput output = VM_TRY(run_git_checked(repository, arguments, {}, deadline));
  return combine_git_output(output);
}

Result<std::string> run_git_output_text_with_env(const std::filesystem::path& repository,
                                                 const GitArguments& arguments,
                                                 const GitEnvironment& environment,
                                                 const GitRunDeadline& deadline) {
  GitOutput output = VM_TRY(run_git_checked(repository, arguments, environment, deadline));
  return combine_git_output(output);
}

Result<std::string> run_git_stdout(const std::filesystem::path& repository,
                                   const GitArguments& arguments, const GitRunDeadline& deadline) {
  GitOutput output = VM_TRY(run_git_checked(repository, arguments, {}, deadline));
  return text::to_utf8_lossy(output.stdout_bytes);
}

Result<GitOutput> run_git_with_input(const std::filesystem::path& repository,
                                     const GitArguments& arguments, std::string_view input,
                                     const GitRunDeadline& deadline) {
  platform::ChildCommand command = VM_TRY(repository_command(repository));
  command.args(arguments);
  return run_prepared(command, repository, arguments, deadline, InputMode::Bytes, input);
}

}  // namespace vellumark
