#pragma once

// "git var": the identity git would use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

struct AuthorIdentity {
  std::string name;
  std::string email;
};

// "var GIT_AUTHOR_IDENT", which prints "Name <email> 1700000000 +0100".
GitRun author_identity_run(const std::filesystem::path& repository);

// "var GIT_COMMITTER_IDENT": the committer line git would write, "Name <email> 1700000000 +0100".
GitRun committer_identity_run(const std::filesystem::path& repository);

// The name and e-mail of that line; none unless it is valid UTF-8 with a non-empty name and
// e-mail free of control characters and a well-formed date.
std::optional<AuthorIdentity> parse_author_identity(std::string_view output);

}  // namespace vellumark
