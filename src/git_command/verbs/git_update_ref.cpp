/*
 * Builds update-ref command lines for single references and for transactions on standard input.
 * For many moves in one session, ref_move_session_input writes the commands and
 * parse_ref_session_progress reads git's answers to tell how many were committed and whether the
 * last stopped at prepare.
 */
#include "git_command/verbs/git_update_ref.h"

namespace vellumark {

// An empty old value tells git that the reference must not exist yet.
GitArguments create_ref_arguments(const std::string& reference, const std::string& commit) {
  return {"update-ref", "--end-of-options", reference, commit, ""};
}

// Git moves the reference only while it still holds `expected`, so a change made meanwhile makes
// the command fail instead of being lost.
GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected) {
  return {"update-ref", "--end-of-options", reference, target, expected};
}

GitArguments move_own_ref_arguments(const std::string& reference, const std::string& target,
                                    const std::string& expected) {
  return {"update-ref", reference, target, expected};
}

GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected, std::string_view reflog_message) {
  return {"update-ref", "-m",    std::string(reflog_message), "--end-of-options", reference,
          target,       expected};
}

GitArguments delete_ref_arguments(const std::string& reference, const std::string& expected) {
  return {"update-ref", "-d", "--end-of-options", reference, expected};
}

GitArguments ref_transaction_arguments() { return {"update-ref", "--stdin"}; }

GitArguments ref_transaction_arguments(std::string_view reflog_message) {
  // With "--no-deref" an update of HEAD changes HEAD itself, not the branch it points at.
  return {"update-ref", "--no-deref", "--create-reflog", "-m", std::string(reflog_message),
          "--stdin"};
}

std::string ref_move_session_input(const std::vector<RefUpdate>& moves) {
  std::string input;
  for (const RefUpdate& move : moves) {
    // Each move is its own transaction, so those committed before a failing one stay. Blanks and
    // newlines separate the fields, so no value may contain them.
    input += "start\nupdate " + move.reference + " " + move.target + " " + move.expected +
             "\nprepare\ncommit\n";
  }
  return input;
}

RefSessionProgress parse_ref_session_progress(std::string_view output) {
  RefSessionProgress progress;
  bool started = false;
  bool prepared = false;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (line == "start: ok") {
      started = true;
      prepared = false;
    } else if (line == "prepare: ok") {
      prepared = true;
    } else if (line == "commit: ok") {
      ++progress.committed;
      started = false;
      prepared = false;
    }
  }
  // After "start: ok", "prepare: ok", "commit: ok" and a second "start: ok", one move is committed
  // and the next failed to prepare. Output ending at "prepare: ok" does not count as a failed
  // prepare.
  progress.prepare_failed = started && !prepared;
  return progress;
}

}  // namespace vellumark
