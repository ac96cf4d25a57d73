#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "repository/call_context.h"

namespace vellumark {

// The hooks git runs for a commit, in the order they are looked at; "--no-verify" skips all but
// "prepare-commit-msg".
inline constexpr std::string_view kCommitHookNames[] = {"pre-commit", "prepare-commit-msg",
                                                        "commit-msg"};

// The interpreter a hook script written by the pre-commit framework was installed with: the
// first "INSTALL_PYTHON=" line, its quotes stripped. None for any other script, or one without
// that line.
std::optional<std::string> pre_commit_framework_interpreter(std::string_view script);

// Refuses a commit whose hooks would fail at once because the pre-commit framework they call
// was installed into a Python that is gone, with advice on what to do. Passes when the
// framework's executable lies on the tool search path; runs no hook and changes nothing.
// The hooks' files are where the call's git paths say.
Result<void> preflight_commit_hooks(const CallContext& call, bool skip_hooks);

}  // namespace vellumark
