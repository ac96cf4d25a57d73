#pragma once

// "git hash-object": bytes written into the object database as a blob.

#include <filesystem>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

// The content comes on standard input; git prints the blob's id. No filter of the repository
// runs on it: the bytes are stored as they are.
GitRun hash_object_run(const std::filesystem::path& repository, std::string_view content);

// A commit object written as given (git checks its form); git prints its id.
GitRun hash_commit_object_run(const std::filesystem::path& repository, std::string_view content);

}  // namespace vellumark
