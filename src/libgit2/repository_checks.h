#pragma once

// May libgit2 serve this repository for this read? Every library road opens the repository
// through `open_repository_for_read` and then asks, in the order its read needs, the conditions
// below; each refuses with the reason text its read gives.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/handles.h"

namespace vellumark::libgit2 {

inline constexpr std::string_view kUnsupportedObjectFormat = "Unsupported object format";

// Opens with discovery upward from the path (no flags, no ceiling folders).
Result<Repository> open_repository(const std::filesystem::path& path);
// `libgit2_read_blocker` first, then `open_repository`.
Result<Repository> open_repository_for_read(const std::filesystem::path& path);

// The reason a configuration entry (name as libgit2 reports it, section and key in lower case)
// gives for leaving the read to git; nothing when the entry is harmless.
using SettingRule =
    std::function<std::optional<std::string>(std::string_view name, const char* value)>;
// Walks every entry of every level; the first entry the rule refuses ends the walk.
Result<void> refuse_settings(git_repository* repository, const SettingRule& rule);
// A key of the "diff" section itself ("diff.renames"), not of a named driver ("diff.x.textconv").
bool is_plain_diff_setting(std::string_view name);

// "extensions.objectformat" unset or exactly "sha1"; otherwise kUnsupportedObjectFormat.
Result<void> require_sha1_objects(git_repository* repository);
// Refuses when the entry is set at all, whatever its value.
Result<void> refuse_setting_present(git_repository* repository, const char* name,
                                    std::string_view reason);
// Any reference under "refs/replace/" (or an error reading the first one) refuses.
Result<void> refuse_replacement_objects(git_repository* repository, std::string_view reason);
// A "shallow" or "info/grafts" file in the common git directory refuses.
Result<void> refuse_rewritten_history(git_repository* repository, std::string_view reason);
// "info/attributes" in the git directory or the common one, or "/etc/gitattributes", refuses.
Result<void> refuse_repository_attribute_files(git_repository* repository, std::string_view reason);
// The user's attributes file (the caller's read says where it lies) refuses when it exists.
Result<void> refuse_user_attribute_file(const std::optional<std::filesystem::path>& file,
                                        std::string_view reason);
// An index entry whose last path component is ".gitattributes" refuses.
Result<void> refuse_indexed_attributes(git_index* index, std::string_view reason);

}  // namespace vellumark::libgit2
