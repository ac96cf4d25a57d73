#pragma once

#include <filesystem>
#include <vector>

#include "errors/app_error.h"
#include "git_command/verbs/git_update_ref.h"

namespace vellumark {

// Moves the references through one tracked update-ref session, a transaction each, in order.
// A move git refuses (the reference moved meanwhile) fails its prepare, which ends the session; a
// new one takes the moves after it. Answers whether each move was made; any other failure is the
// error.
Result<std::vector<bool>> apply_ref_moves(const std::filesystem::path& repository,
                                          const std::vector<RefUpdate>& moves, bool automatic);

}  // namespace vellumark
