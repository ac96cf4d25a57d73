#pragma once

// Lightweight tags created, renamed in one ref transaction and deleted. They work in any
// repository the inspection accepts: bare ones and those in the middle of a Git operation too.

#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// "invalid tag name `{}`" when git refuses "refs/tags/<name>".
Result<void> check_tag_name(const std::filesystem::path& repository, const std::string& name);

Result<RepositorySnapshot> create_tag_work(const std::filesystem::path& path,
                                           const std::string& tag, const std::string& target);
Result<RepositorySnapshot> rename_tag_work(const std::filesystem::path& path,
                                           const std::string& tag, const std::string& new_tag,
                                           const std::optional<std::string>& expected_target);
Result<RepositorySnapshot> delete_tag_work(const std::filesystem::path& path,
                                           const std::string& tag);

}  // namespace vellumark
