#pragma once

// "git tag": lightweight tags made, and the tags a commit contains.

#include <filesystem>
#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// A lightweight tag; "--" keeps a name beginning with "-" from being read as an option. A
// "tag.gpgSign" of the configuration would make it a signed tag whose message git asks for in
// an editor, which nobody would answer: it is pinned off.
GitArguments tag_create_arguments(const std::string& tag, const std::string& commit);

// The names of the tags the commit contains, one per line, in git's order (by name).
GitRun merged_tags_run(const std::filesystem::path& repository, const std::string& commit);

}  // namespace vellumark
