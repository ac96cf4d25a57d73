#include "claude/claude_login_terminal.h"

#include <filesystem>
#include <system_error>

#include "errors/os_error.h"
#include "platform/child_command.h"
#include "platform/child_process.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::claude {

namespace {

constexpr std::string_view kTerminalFailure = "could not open a terminal for Claude login: ";

std::string terminal_failure(std::string_view reason) {
  return std::string(kTerminalFailure) + std::string(reason);
}

}  // namespace

std::expected<void, std::string> open_claude_login_terminal(std::string_view executable_path) {
  std::optional<std::string> claude = resolve_tool_executable(executable_path, "claude");
  if (!claude) return std::unexpected("Claude Code is disabled or its executable is unavailable");
  std::optional<std::string> terminal = resolve_tool_executable("", kDesktopTerminal);
  if (!terminal) {
    return std::unexpected(terminal_failure("no x-terminal-emulator on the tool search path"));
  }
  // Absolute, so a configured path can never read as one of the terminal's own options.
  std::error_code no_folder;
  std::filesystem::path program = std::filesystem::absolute(*claude, no_folder);
  if (no_folder) return std::unexpected(terminal_failure(os_error_text(no_folder)));
  // The terminal draws its own window: it gets none of our streams, so it can hold no pipe of
  // ours open after we are gone.
  platform::ChildCommand command(*terminal);
  command.arg("-e")
      .arg(program.string())
      .arg("/login")
      .stdin_from(platform::ChildInput::Null)
      .stdout_to(platform::ChildOutput::Null)
      .stderr_to(platform::ChildOutput::Null);
  if (auto started = platform::start_detached(command); !started) {
    return std::unexpected(terminal_failure(os_error_text(started.error())));
  }
  return {};
}

}  // namespace vellumark::claude
