#pragma once

// "git update-ref": one reference created, moved or deleted, each guarded by the value git
// must find.

#include <string>

#include "git_command/git_runner.h"

namespace vellumark {

// Creates `reference` at `commit` only if it does not exist yet.
GitArguments create_ref_arguments(const std::string& reference, const std::string& commit);
// Moves `reference` to `target` only if it still holds `expected`.
GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected);
// Deletes `reference` only if it still holds `expected`.
GitArguments delete_ref_arguments(const std::string& reference, const std::string& expected);

// "--stdin": a transaction of "start", create, update and delete lines, "prepare" and "commit",
// written to standard input; git applies all of it or nothing.
GitArguments ref_transaction_arguments();

}  // namespace vellumark
