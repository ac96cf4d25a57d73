/*
 * Turns raw text from the interface into trimmed UTF-8 or a refusal that names the field. The URL
 * checks build on require_text_field, while a remote name has its own path that ends by asking
 * git. Callers must go on with the returned string, not with what they passed in.
 */
#include "remote_actions/remote_names.h"

#include <fmt/format.h>

#include "errors/try.h"
#include "git_command/verbs/git_remote.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Tries each byte offset, so white space in the middle is found: "my remote" matches at offset 2.
bool contains_unicode_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (leading_unicode_space(text.substr(at)) > 0) return true;
  }
  return false;
}

AppError invalid_remote_name(std::string_view name) {
  return AppError::refused(fmt::format("invalid remote name `{}`", name));
}

}  // namespace

// The text checks come first, so git is asked only about a name that is not empty, has no leading
// "-" and holds no white space.
Result<std::string> check_remote_name(const std::filesystem::path& repository,
                                      std::string_view name) {
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(name)));
  if (trimmed.empty()) return std::unexpected(AppError::refused("remote name is required"));
  if (trimmed.starts_with('-') || contains_unicode_space(trimmed)) {
    return std::unexpected(invalid_remote_name(trimmed));
  }
  if (!VM_TRY(remote_name_is_well_formed(repository, trimmed))) {
    return std::unexpected(invalid_remote_name(trimmed));
  }
  return trimmed;
}

Result<std::string> require_text_field(std::string_view text, std::string_view label) {
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(text)));
  if (trimmed.empty())
    return std::unexpected(AppError::refused(fmt::format("{} is required", label)));
  return trimmed;
}

// The dash is looked for after trimming, so "  -x" is refused too. An error from the text check is
// returned unchanged.
Result<std::string> require_url(std::string_view url, std::string_view label) {
  Result<std::string> checked = require_text_field(url, label);
  if (checked && checked->starts_with('-')) {
    return std::unexpected(AppError::refused(fmt::format("{} must not begin with \"-\"", label)));
  }
  return checked;
}

// A URL that is present but blank is an error, not the same as an absent one.
Result<std::optional<std::string>> require_optional_url(const std::optional<std::string>& url,
                                                        std::string_view label) {
  if (!url) return std::optional<std::string>();
  return std::optional<std::string>(VM_TRY(require_url(*url, label)));
}

}  // namespace vellumark
