#pragma once

#include <filesystem>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The check every working-tree command starts with: a fresh inspection (retried while another
// git holds the index lock), and a bare repository refused, since it has no working tree.
Result<RepositorySnapshot> inspect_working_tree_repository(const std::filesystem::path& path);

}  // namespace vellumark
