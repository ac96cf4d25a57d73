#pragma once

#include <filesystem>

#include "errors/app_error.h"
#include "repository/call_context.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// The check every working-tree command starts with: a fresh inspection (retried while another
// git holds the index lock), and a bare repository refused, since it has no working tree.
Result<RepositorySnapshot> inspect_working_tree_repository(const std::filesystem::path& path);

// The same check on the call's snapshot: the one the last read of the repository kept (a status
// poll's), while git has changed none of the files it was read from; inspected afresh otherwise.
// For actions that need of it only the repository's place, so that one the interface starts
// right after its poll reads nothing the poll read.
Result<RepositorySnapshot> inspect_working_tree_repository_kept(const CallContext& call);

}  // namespace vellumark
