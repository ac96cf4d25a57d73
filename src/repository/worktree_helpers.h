#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"

namespace vellumark {

// The trimmed remote name; blank or with white space inside is refused.
Result<std::string> validate_remote_name(std::string_view name);

// The branch a local branch was created from, kept in "branch.<name>.vellumark-source".
Result<std::optional<std::string>> read_branch_source_config(
    const std::filesystem::path& repository, const std::string& branch);
Result<void> write_branch_source_config(const std::filesystem::path& repository,
                                        const std::string& branch, const std::string& source);

// False, not an error, for any name git does not verify.
Result<bool> local_branch_exists(const std::filesystem::path& repository,
                                 const std::string& branch);

// Equal as written, or equal once both are canonical; a path that cannot be resolved is no match.
bool paths_refer_to_same_location(const std::filesystem::path& left,
                                  const std::filesystem::path& right);

}  // namespace vellumark
