#pragma once

// "git update-ref": one reference created, moved or deleted, each guarded by the value git
// must find.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/git_runner.h"

namespace vellumark {

// Creates `reference` at `commit` only if it does not exist yet.
GitArguments create_ref_arguments(const std::string& reference, const std::string& commit);
// Moves `reference` to `target` only if it still holds `expected`.
GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected);
// The same for a reference this program names itself ("refs/heads/<branch>" of a checked
// name), written without "--end-of-options".
GitArguments move_own_ref_arguments(const std::string& reference, const std::string& target,
                                    const std::string& expected);
// The same with the message for the reflog.
GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected, std::string_view reflog_message);
// Deletes `reference` only if it still holds `expected`.
GitArguments delete_ref_arguments(const std::string& reference, const std::string& expected);

// "--stdin": a transaction of "start", create, update and delete lines, "prepare" and "commit",
// written to standard input; git applies all of it or nothing.
GitArguments ref_transaction_arguments();
// The same moving the refs named themselves, never what a symbolic one points at, each with a
// reflog (made when missing) and the message in it.
GitArguments ref_transaction_arguments(std::string_view reflog_message);

// One reference moved from `expected` to `target`.
struct RefUpdate {
  std::string reference;
  std::string target;
  std::string expected;
};
// A "--stdin" session of one transaction per move ("start", "update {ref} {new} {old}",
// "prepare", "commit"), so each move keeps its own compare-and-swap. git ends the session at
// the first transaction that fails to prepare; the ones before it stay committed.
std::string ref_move_session_input(const std::vector<RefUpdate>& moves);

// What a session's standard output says of its transactions, which git acknowledges line by
// line ("start: ok", "prepare: ok", "commit: ok").
struct RefSessionProgress {
  std::size_t committed = 0;
  // The transaction after the committed ones was started but never prepared.
  bool prepare_failed = false;
};
RefSessionProgress parse_ref_session_progress(std::string_view output);

}  // namespace vellumark
