/*
 * Passes on a commit id from a GitHub answer unchanged, but only at full length, so an abbreviated
 * one fails.
 */
#include "hosting/commit_identity.h"

#include <algorithm>
#include <cctype>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"

namespace vellumark::hosting {

GhResult<std::string> read_commit_identity(const nlohmann::json& object, std::string_view field) {
  std::string id = VM_TRY(require_string_field(object, field, "commit"));
  // True for an empty text as well, which the length test below turns away.
  const bool hexadecimal = std::ranges::all_of(
      id, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  if ((id.size() != 40 && id.size() != 64) || !hexadecimal) {
    return std::unexpected(std::string("GitHub returned an unexpected commit identity."));
  }
  return id;
}

}  // namespace vellumark::hosting
