#include "support/environment.h"

#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace vellumark::testing {

void drop_inherited_git_variables() {
  // The names are gathered first: unsetenv rearranges the table being walked.
  std::vector<std::string> names;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view variable(*entry);
    std::string_view name = variable.substr(0, variable.find('='));
    if (name.starts_with("GIT_")) names.emplace_back(name);
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

}  // namespace vellumark::testing
