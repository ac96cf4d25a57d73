/*
 * Builds the shell list in two steps: paths are gathered from the shells file and the tool search
 * path, then reduced to one entry per executable file and sorted. A shells file that can't be
 * opened just adds no lines, so the search path still contributes. No state is kept between calls.
 */
#include "desktop/terminal_shells.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "git_command/tool_search_path.h"
#include "terminal/terminal_environment.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kShellNames = {{
    {"bash", "Bash"},
    {"zsh", "Zsh"},
    {"fish", "Fish"},
    {"sh", "sh"},
    {"dash", "Dash"},
    {"ksh", "KornShell"},
    {"tcsh", "tcsh"},
    {"nu", "Nushell"},
}};

// Names the shell by the path it was reached by, not by a link's target; an unlisted file name is
// shown as it is.
std::string display_name(const fs::path& path) {
  std::string file = path.filename().string();
  for (auto [name, display] : kShellNames) {
    if (file == name) return std::string(display);
  }
  return file;
}

}  // namespace

TerminalShellList list_installed_terminal_shells(const fs::path& shells_file) {
  std::vector<std::string> candidates;
  std::ifstream listed(shells_file);
  for (std::string line; std::getline(listed, line);) {
    std::string_view entry = trim_unicode_space(line);
    // Skips comments, blank lines and relative entries.
    if (entry.starts_with('/')) candidates.emplace_back(entry);
  }
  std::string search_path = tool_search_path();
  for (std::string_view program : {"bash", "zsh", "fish"}) {
    if (auto found = find_executable_on_path(program, search_path)) candidates.push_back(*found);
  }
  // The same program file reached by two paths (a merged /usr, a link) is listed once.
  std::map<std::string, TerminalShell> by_file;
  for (const std::string& candidate : candidates) {
    if (!is_executable_file(candidate)) continue;
    std::error_code error;
    fs::path canonical = fs::canonical(candidate, error);
    if (error) continue;
    // The first path to a file wins, so shells file entries outrank search path ones: with /bin
    // linked to /usr/bin, /bin/bash listed before /usr/bin/bash is the one kept.
    by_file.try_emplace(canonical.string(), TerminalShell{display_name(candidate), candidate});
  }
  TerminalShellList list;
  for (auto& [file, shell] : by_file) list.shells.push_back(std::move(shell));
  std::ranges::sort(list.shells, [](const TerminalShell& left, const TerminalShell& right) {
    return std::tie(left.name, left.path) < std::tie(right.name, right.path);
  });
  list.defaultShell = terminal::default_terminal_shell();
  return list;
}

}  // namespace vellumark
