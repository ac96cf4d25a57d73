/*
 * Builds the command object for a child program, looking up bare names on the tool search path
 * first, and logs each creation under an escaped form of the program's file name.
 */
#include "git_command/background_command.h"

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "git_command/tool_search_path.h"
#include "text/utf8.h"

namespace vellumark {

std::string background_command_detail(const std::filesystem::path& program) {
  std::string name = program.filename().native();
  // A path that ends in a slash, such as /opt/tools/, has an empty file name, so the whole path is
  // shown instead.
  if (name.empty()) name = program.native();
  name = text::to_utf8_lossy(name);
  std::string quoted = "program=\"";
  for (char c : name) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          quoted += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

platform::ChildCommand background_command_for_path(const std::filesystem::path& program) {
  record_app_diagnostic("background_command_created", background_command_detail(program));
  return platform::ChildCommand(program);
}

platform::ChildCommand background_command(std::string_view program) {
  // A name with a slash is already a path, relative or absolute, and skips the lookup.
  if (program.find('/') == std::string_view::npos) {
    if (auto found = find_executable_on_path(program, tool_search_path())) {
      return background_command_for_path(*found);
    }
  }
  return background_command_for_path(std::string(program));
}

}  // namespace vellumark
