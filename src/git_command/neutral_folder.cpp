#include "git_command/neutral_folder.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/private_folder.h"

namespace vellumark {
namespace {

// Made when first needed and removed when the process exits; made again should it vanish
// (a temp folder cleaner).
std::filesystem::path neutral_folder() {
  static std::mutex lock;
  static std::optional<std::filesystem::path> folder;
  std::lock_guard guard(lock);
  std::error_code error;
  if (!folder || !std::filesystem::is_directory(*folder, error)) {
    auto created = platform::make_private_folder("vellumark-neutral");
    if (!created) return "/";
    static bool removal_registered = false;
    if (!removal_registered) {
      removal_registered = true;
      std::atexit([] {
        if (folder) platform::remove_private_folder(*folder);
      });
    }
    folder = *created;
  }
  return *folder;
}

}  // namespace

void start_outside_any_repository(platform::ChildCommand& command) {
  std::filesystem::path folder = neutral_folder();
  command.current_dir(folder);
  command.set_env("GIT_CEILING_DIRECTORIES",
                  folder.has_parent_path() ? folder.parent_path().native() : folder.native());
}

}  // namespace vellumark
