/*
 * Works out the locale, variables and default shell for programs started in a terminal. Each
 * choice is a chain of fallbacks that ends in a fixed value, so the caller gets an answer even
 * with an empty environment.
 */
#include "terminal/terminal_environment.h"

#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include "git_command/tool_search_path.h"
#include "platform/process_environment.h"

namespace vellumark::terminal {
namespace {

bool locale_installed(const char* name) {
  // Building a locale object tests that the name is installed without changing the process's own
  // locale.
  locale_t probe = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (probe == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(probe);
  return true;
}

std::optional<std::string> login_shell() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      entry.pw_shell == nullptr || entry.pw_shell[0] == '\0') {
    return std::nullopt;
  }
  // The entry's strings point into the local buffer, so the shell is copied out before returning.
  return std::string(entry.pw_shell);
}

}  // namespace

std::string terminal_locale(const VariableLookup& lookup, bool en_us_installed) {
  for (std::string_view name : {"LC_ALL", "LANG"}) {
    // A variable set to nothing counts as unset: an empty LC_ALL with LANG "de_DE.UTF-8" gives
    // "de_DE.UTF-8".
    if (auto value = lookup(name); value && !value->empty()) return *value;
  }
  return en_us_installed ? "en_US.UTF-8" : "C.UTF-8";
}

std::vector<std::pair<std::string, std::string>> terminal_child_environment() {
  std::string locale =
      terminal_locale(platform::process_environment_value, locale_installed("en_US.UTF-8"));
  return {
      {"PATH", tool_search_path()},
      {"TERM", "xterm-256color"},
      {"COLORTERM", "truecolor"},
      {"CLICOLOR", "1"},
      {"COLOR", "1"},
      {"TERM_PROGRAM", "Vellumark"},
      {"LANG", locale},
      {"LC_ALL", locale},
  };
}

std::string default_terminal_shell() {
  // A relative value such as "bash" is passed over, since it would depend on the working
  // directory.
  if (auto shell = platform::process_environment_value("SHELL");
      shell && shell->starts_with('/') && is_executable_file(*shell)) {
    return *shell;
  }
  if (auto shell = login_shell(); shell && is_executable_file(*shell)) return *shell;
  return "/bin/sh";
}

}  // namespace vellumark::terminal
