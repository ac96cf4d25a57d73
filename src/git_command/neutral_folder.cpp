#include "git_command/neutral_folder.h"

#include <cstdlib>
#include <optional>

#include "platform/private_folder.h"

namespace vellumark {
namespace {

// Made once per process and removed when it exits.
const std::optional<std::filesystem::path>& neutral_folder() {
  static const std::optional<std::filesystem::path> folder = [] {
    std::optional<std::filesystem::path> made;
    if (auto created = platform::make_private_folder("vellumark-neutral")) made = *created;
    if (made) {
      static std::filesystem::path removed_at_exit = *made;
      std::atexit([] { platform::remove_private_folder(removed_at_exit); });
    }
    return made;
  }();
  return folder;
}

}  // namespace

void start_outside_any_repository(platform::ChildCommand& command) {
  std::filesystem::path folder = neutral_folder().value_or("/");
  command.current_dir(folder);
  command.set_env("GIT_CEILING_DIRECTORIES",
                  folder.has_parent_path() ? folder.parent_path().native() : folder.native());
}

}  // namespace vellumark
