/*
 * Renders git arguments as one line that a POSIX shell would split back into the same arguments,
 * quoting those that hold a byte outside a small plain set.
 */
#include "git_command/git_command_line.h"

namespace vellumark {
namespace {

bool plain_byte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '=':
    case '@':
    case '_':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quote_shell_argument(std::string_view argument) {
  // An empty argument is not plain: it has to appear as '' or it would vanish from the line.
  bool plain = !argument.empty();
  for (char c : argument) plain = plain && plain_byte(static_cast<unsigned char>(c));
  if (plain) return std::string(argument);
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      // Closes the quotes, adds a double-quoted ' and opens them again: it's becomes 'it'"'"'s'.
      quoted += "'\"'\"'";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string format_git_command_line(std::span<const std::string> arguments) {
  std::string line = "git";
  for (const std::string& argument : arguments) {
    line += ' ';
    line += quote_shell_argument(argument);
  }
  return line;
}

}  // namespace vellumark
