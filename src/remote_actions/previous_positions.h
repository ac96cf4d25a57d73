#pragma once

// Where references stood before their newest move ("{reference}@{1}"), read together instead of
// one git run each.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"

namespace vellumark {

// Independent git reads started side by side at most where the library steps aside and one run
// each cannot be avoided: a start costs about the same whatever it asks, and more would crowd
// the machine.
inline constexpr unsigned kMostGitReadsAtOnce = 8;

// By full reference name; none where git has no answer (no reflog, or one entry that created
// the reference).
using PreviousPositions = std::map<std::string, std::optional<std::string>, std::less<>>;

// libgit2 reads every reflog through one open repository; git answers one revision per run
// where the library steps aside.
Result<PreviousPositions> read_previous_positions(const std::filesystem::path& repository,
                                                  const std::vector<std::string>& references);

}  // namespace vellumark
