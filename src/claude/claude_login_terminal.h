#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumark::claude {

// The desktop's terminal program, looked up on the tool search path.
inline constexpr std::string_view kDesktopTerminal = "x-terminal-emulator";

// Opens the desktop's terminal running `claude /login`, so the user can sign in there:
// "x-terminal-emulator -e <claude> /login" as an argument list, started on its own (the user's
// window, not ended with the program) without our standard streams. The Claude executable is `executable_path` when it is not
// blank, else "claude" on the tool search path. Nothing that happens in the terminal is awaited.
std::expected<void, std::string> open_claude_login_terminal(std::string_view executable_path);

}  // namespace vellumark::claude
