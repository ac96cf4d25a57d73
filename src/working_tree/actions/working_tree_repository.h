#pragma once

#include <string>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The repository check of every working-tree action: a fresh inspection (retried while another
// git holds the index lock), refused for a bare repository.
Result<RepositorySnapshot> inspect_working_tree_repository(const std::string& path);

}  // namespace vellumark
