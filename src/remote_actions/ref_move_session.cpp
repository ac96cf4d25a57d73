/*
 * Applies ref updates through update-ref sessions, starting a new session after each move whose
 * prepare failed. Every session gets the moves not yet settled, and its output tells how many were
 * committed.
 */
#include "remote_actions/ref_move_session.h"

#include <cstddef>

#include "errors/try.h"
#include "git_command/tracked_git_operation.h"

namespace vellumark {

Result<std::vector<bool>> apply_ref_moves(const std::filesystem::path& repository,
                                          const std::vector<RefUpdate>& moves, bool automatic) {
  std::vector<bool> made(moves.size(), false);
  std::size_t next = 0;
  while (next < moves.size()) {
    std::vector<RefUpdate> rest(moves.begin() + static_cast<std::ptrdiff_t>(next), moves.end());
    std::string input = ref_move_session_input(rest);
    GitRun run = repository_run(repository, ref_transaction_arguments());
    run.input = input;
    run.automatic = automatic;
    GitOutput output = VM_TRY(run_tracked_git(std::move(run)));
    RefSessionProgress progress = parse_ref_session_progress(output.stdout_bytes);
    for (std::size_t i = 0; i < progress.committed && next + i < moves.size(); ++i) {
      made[next + i] = true;
    }
    if (output.succeeded()) break;
    // A refused prepare must belong to a move still open; any other failure ends the work, though
    // moves already committed stay made.
    if (!progress.prepare_failed || progress.committed >= rest.size()) {
      return std::unexpected(git_failure(output));
    }
    // With next at 0 and two commits, move 2 was the refused one and stays false, so the next
    // session starts at 3.
    next += progress.committed + 1;
  }
  return made;
}

}  // namespace vellumark
