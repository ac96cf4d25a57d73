#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vellumark {

struct TerminalShell {
  std::string name;
  std::string path;
};

struct TerminalShellList {
  std::vector<TerminalShell> shells;
  std::string defaultShell;
};

// The shells of the shells file (/etc/shells) and bash, zsh and fish on the tool search path,
// one entry per program file, by name and then path; and the shell an empty path starts.
TerminalShellList list_installed_terminal_shells(
    const std::filesystem::path& shells_file = "/etc/shells");

}  // namespace vellumark
