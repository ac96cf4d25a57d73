#pragma once

// "git show-ref": the tags with the objects they peel to.

#include <filesystem>

#include "git_command/git_runner.h"

namespace vellumark {

// Every tag as "<id> <name>", and after each annotated one "<id> <name>^{}" with the object at
// the end of its chain of tags: git takes that from packed-refs where it recorded it, without
// reading the tag. Exits 1 when there is no tag.
GitRun peeled_tags_run(const std::filesystem::path& repository);

}  // namespace vellumark
