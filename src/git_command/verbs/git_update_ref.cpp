#include "git_command/verbs/git_update_ref.h"

namespace vellumark {

// An empty old value tells git that the reference must not exist yet.
GitArguments create_ref_arguments(const std::string& reference, const std::string& commit) {
  return {"update-ref", "--end-of-options", reference, commit, ""};
}

GitArguments move_ref_arguments(const std::string& reference, const std::string& target,
                                const std::string& expected) {
  return {"update-ref", "--end-of-options", reference, target, expected};
}

GitArguments delete_ref_arguments(const std::string& reference, const std::string& expected) {
  return {"update-ref", "-d", "--end-of-options", reference, expected};
}

GitArguments ref_transaction_arguments() { return {"update-ref", "--stdin"}; }

}  // namespace vellumark
