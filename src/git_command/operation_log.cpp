#include "git_command/operation_log.h"

namespace vellumark {

// The operation log itself arrives with the git runners; until then there is nothing to load.
std::expected<void, std::string> load_git_operation_log(const std::filesystem::path&) {
  return {};
}

}  // namespace vellumark
