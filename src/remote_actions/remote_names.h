#pragma once

// The checks of names and texts a remote action takes from the interface, made before
// anything in the repository changes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The trimmed name; refused when empty, when it begins with "-" (it would read as an
// option), holds white space, or is not a valid part of "refs/remotes/{name}/HEAD".
Result<std::string> check_remote_name(const std::filesystem::path& repository,
                                      std::string_view name);

// The trimmed text; "{label} is required" when nothing is left.
Result<std::string> require_text_field(std::string_view text, std::string_view label);
// A required text that is also refused when it begins with "-": a URL that would read as an
// option of whatever program it reaches.
Result<std::string> require_url(std::string_view url, std::string_view label);
// Absent stays absent; a present URL is checked as above.
Result<std::optional<std::string>> require_optional_url(const std::optional<std::string>& url,
                                                        std::string_view label);

}  // namespace vellumark
