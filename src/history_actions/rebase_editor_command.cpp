/*
 * Builds the shell command for an editor and settles which program it starts, with a mutex around
 * the one shared override.
 */
#include "history_actions/rebase_editor_command.h"

#include <mutex>

#include "git_command/ssh/ssh_environment.h"

namespace vellumark {
namespace {

std::mutex editor_program_lock;
std::optional<std::string> editor_program_override;

}  // namespace

std::string rebase_editor_command(std::string_view executable, std::string_view editor_switch) {
  return quote_for_posix_shell(executable) + " " + std::string(editor_switch);
}

void set_rebase_editor_program(std::optional<std::string> program) {
  std::lock_guard guard(editor_program_lock);
  // Passing nullopt brings back the running executable.
  editor_program_override = std::move(program);
}

std::optional<std::string> rebase_editor_program() {
  {
    std::lock_guard guard(editor_program_lock);
    // The copy is made under the lock, so a later set cannot disturb it.
    if (editor_program_override) return editor_program_override;
  }
  return running_executable_path();
}

}  // namespace vellumark
