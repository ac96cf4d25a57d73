#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumark::terminal {

using VariableLookup = std::function<std::optional<std::string>(std::string_view)>;

// The locale a terminal child gets in both LANG and LC_ALL: our LC_ALL when set and not empty,
// else our LANG, else "en_US.UTF-8" where that locale is installed and "C.UTF-8" where not.
std::string terminal_locale(const VariableLookup& lookup, bool en_us_installed);

// The eight variables every terminal child gets over the inherited environment, in order.
std::vector<std::pair<std::string, std::string>> terminal_child_environment();

// The shell an empty shell path starts: $SHELL when it names an executable file, else the
// account's login shell from the password database, else "/bin/sh".
std::string default_terminal_shell();

}  // namespace vellumark::terminal
