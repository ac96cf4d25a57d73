/*
 * Resolves the path through the error-code overload, so a folder that does not exist still yields
 * a key.
 */
#include "history_actions/repository_key.h"

#include "text/utf8.h"

namespace vellumark {

std::string normalize_repository_key(const std::filesystem::path& repository) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(repository, error);
  return text::to_utf8_lossy(error ? repository.native() : canonical.native());
}

}  // namespace vellumark
