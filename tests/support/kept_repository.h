#pragma once

// A fixture repository that every test of a program builds alike is built by the first test
// and copied for the others: a copy costs one git run where a build costs dozens, and each git
// run started by a sanitized test program is expensive.

#include <filesystem>
#include <string>

namespace vellumark::testing {

// Moves a copy of the repository kept as `name` to `folder` (which must not exist yet); false
// when none is kept yet.
bool copy_kept_repository(const std::string& name, const std::filesystem::path& folder);

// Keeps the repository at `folder` as `name` until the program exits, unless the running test
// has already failed (its fixture may be incomplete).
void keep_repository(const std::string& name, const std::filesystem::path& folder);

}  // namespace vellumark::testing
