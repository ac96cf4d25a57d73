#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vellumark {

// The command line shown to the user: "git" and each argument after one blank, quoted for a
// POSIX shell where needed. The leading repository arguments are not part of it.
std::string format_git_command_line(std::span<const std::string> arguments);

// An argument of only ASCII letters, digits and %+,-./:=@_ as it is; any other in single
// quotes, each "'" inside written as '"'"'.
std::string quote_shell_argument(std::string_view argument);

}  // namespace vellumark
