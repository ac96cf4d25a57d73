/*
 * Looks a variable up by walking the process's environment entries; the first match wins.
 */
#include "platform/process_environment.h"

extern char** environ;

namespace vellumark::platform {

std::optional<std::string> process_environment_value(std::string_view name) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    // The '=' check keeps HOME from matching HOMEPAGE=x; "HOME=" gives an empty string, not none.
    if (text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace vellumark::platform
