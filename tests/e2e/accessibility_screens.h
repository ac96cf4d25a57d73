#pragma once

#include <array>
#include <string_view>

namespace vellumark::e2e {

// The screens whose accessibility violations fail their journey. Every other screen is checked
// and its report saved, but only these have been brought to the bar (text 4.5:1, every control
// named, in both themes). A name ending in "*" covers every screen that begins with the rest.
// Widen the list as screens are fixed.
inline constexpr std::array accessibility_enforced_screens = {
    std::string_view("ssh-settings-*"),
};

inline bool accessibility_enforced(std::string_view screen) {
  for (std::string_view entry : accessibility_enforced_screens) {
    if (entry.ends_with('*') ? screen.starts_with(entry.substr(0, entry.size() - 1))
                             : screen == entry) {
      return true;
    }
  }
  return false;
}

}  // namespace vellumark::e2e
