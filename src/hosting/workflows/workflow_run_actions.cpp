/*
 * Posts a rerun or a cancellation through the gh command and judges the answer by its HTTP status.
 * The two public functions only fill in a `RunAction` with the path, the wanted status and the
 * texts. `run_action` does the rest: it finds gh, runs it once, records what was learned about the
 * capability and returns success or a message.
 */
#include "hosting/workflows/workflow_run_actions.h"

#include <array>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "errors/try.h"
#include "hosting/gh_evidence.h"
#include "hosting/github_host.h"
#include "hosting/workflows/workflow_answers.h"
#include "tool_compatibility/capability_evidence.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::hosting {
namespace {

// What one run action sends, wants back and records.
struct RunAction {
  std::string path;
  std::string_view status;
  // Its capability name is also used on the success and unexpected-status paths, not just when gh
  // failed.
  GhEvidenceRule failed;  // evidence when gh itself failed
  std::string_view unexpected_status_evidence;
  std::string_view unexpected_status_message;
};

// The gh failure message when gh failed, nothing on the wanted status, else the unexpected
// response message; one evidence record either way.
GhResult<void> run_action(const RunAction& action, bool reword_failure) {
  // Without gh nothing is sent and no evidence is recorded.
  std::optional<std::string> gh = locate_gh_executable();
  if (!gh) return std::unexpected(gh_not_found_message());
  // `--include` makes gh print the response's status line and headers, which the status check
  // below needs.
  const std::vector<std::string> arguments{"api", "--include", "-X", "POST", action.path};
  auto output = run_gh_command(*gh, arguments, std::nullopt, GhRequestKind::MayHaveActed);
  if (!output) {
    // The evidence must be recorded before the error is moved out of `output` in the returns
    // below.
    record_gh_result(*gh, action.failed, output);
    if (reword_failure) return std::unexpected(reworded_rerun_failure(std::move(output.error())));
    return std::unexpected(std::move(output.error()));
  }
  // A gh run without error is not enough. A rerun answered with 200 instead of 201, for example,
  // falls through to the unexpected-status answer.
  if (has_http_status(*output, action.status)) {
    record_gh_outcome(*gh, action.failed, nullptr);
    return {};
  }
  // The request was sent but its effect is unknown, so the capability is noted as unverified and
  // the message asks for a look at the run before another try.
  record_tool_capability("gh", *gh, action.failed.capability, "unverified",
                         std::string(action.unexpected_status_evidence));
  return std::unexpected(std::string(action.unexpected_status_message));
}

}  // namespace

// The mode supplies both the last path segment and the capability the evidence is filed under.
// With repository "o/r", run 7 and segment "x" the request goes to "repos/o/r/actions/runs/7/x".
// Passing true at the end has a gh failure reworded before it is returned.
GhResult<void> rerun_hosting_workflow_run_work(const std::string& repository, std::uint64_t run_id,
                                               const WorkflowRerunMode& mode) {
  constexpr std::string_view kFailed =
      "GitHub workflow rerun could not be verified. Check CLI support, sign-in, Actions write "
      "access, and run eligibility.";
  return run_action(
      {
          .path = fmt::format("repos/{}/actions/runs/{}/{}", repository, run_id, mode.path_segment),
          .status = "201",
          .failed = {.capability = mode.capability,
                     .supported = "GitHub accepted a workflow run rerun.",
                     .unsupported = kFailed,
                     .unverified = kFailed,
                     .unsupported_words = kNotSupported},
          .unexpected_status_evidence = "GitHub rerun returned an unexpected status line.",
          .unexpected_status_message =
              "GitHub returned an unexpected rerun response. Check the run before retrying.",
      },
      true);
}

// Differs from a rerun in its fixed path and capability, in waiting for 202, and in returning gh's
// own error text unchanged.
GhResult<void> cancel_hosting_workflow_run_work(const std::string& repository,
                                                std::uint64_t run_id) {
  constexpr std::string_view kFailed =
      "GitHub workflow cancellation could not be verified. Check CLI support, sign-in, and "
      "Actions write access.";
  return run_action(
      {
          .path = fmt::format("repos/{}/actions/runs/{}/cancel", repository, run_id),
          .status = "202",
          .failed = {.capability = "gh_workflow_cancel",
                     .supported = "GitHub accepted a workflow run cancellation.",
                     .unsupported = kFailed,
                     .unverified = kFailed,
                     .unsupported_words = kNotSupported},
          .unexpected_status_evidence = "GitHub cancellation returned an unexpected status line.",
          .unexpected_status_message =
              "GitHub returned an unexpected cancellation response. Check the run before "
              "retrying.",
      },
      false);
}

}  // namespace vellumark::hosting
