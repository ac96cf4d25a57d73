// Rerun and cancel over the stand-in gh: judged by the HTTP status line, a failed rerun said in
// rerun words, one call and one evidence record per attempt.
#include "hosting/workflows/workflow_run_actions.h"

#include <gtest/gtest.h>

#include "hosting/hosting_test_support.h"

namespace vellumark::testing {
namespace {

using hosting::GhResult;
using Argv = std::vector<std::string>;

// With --include gh prints the HTTP status line and headers before the body, and that line is what
// the actions are judged by.
const Argv kRerun{"api", "--include", "-X", "POST", "repos/octo/hello/actions/runs/5/rerun"};
const Argv kCancel{"api", "--include", "-X", "POST", "repos/octo/hello/actions/runs/5/cancel"};

struct ActionCase {
  std::string name;
  GhResponse response;
  std::string failure;  // empty: the action succeeds
  std::string evidence;
};

class WorkflowRunActions : public WithStandInGh {
 protected:
  // Runs the table through one action. Each row starts with no prepared answers and an empty call
  // log, so the result, the evidence and the single call belong to that row alone. The action is
  // passed in as a function because rerun and cancel take different arguments.
  void expect_cases(const Argv& argv, const std::vector<ActionCase>& cases,
                    const std::function<GhResult<void>()>& action, std::string_view capability) {
    for (const ActionCase& c : cases) {
      SCOPED_TRACE(c.name);
      gh_.clear_responses();
      gh_.clear_calls();
      gh_.respond(argv, c.response);
      GhResult<void> done = action();
      if (c.failure.empty()) {
        EXPECT_TRUE(done.has_value()) << done.error();
      } else {
        EXPECT_EQ(done, std::unexpected(c.failure));
      }
      EXPECT_EQ(gh_evidence(capability), c.evidence);
      std::vector<GhCall> calls = gh_.calls();
      // A failure here returns from this helper, so the remaining rows are skipped as well. It
      // guards the indexing below.
      ASSERT_EQ(calls.size(), 1U);
      EXPECT_EQ(calls[0].argv, argv);
      // Unlike a dispatch, these requests carry no body, so nothing may be written to gh's
      // standard input.
      EXPECT_EQ(calls[0].stdin_text, std::nullopt);
    }
  }
};

// Rerun and cancel share this text, because after a timeout neither can tell whether GitHub acted.
const std::string kTimedOut =
    "GitHub workflow request timed out. Check Actions before retrying; the action may have been "
    "accepted.";

TEST_F(WorkflowRunActions, ARerunNeedsStatus201AndSaysItsFailuresInRerunWords) {
  const std::string accepted = "supported: GitHub accepted a workflow run rerun.";
  const std::string odd_status = "unverified: GitHub rerun returned an unexpected status line.";
  const std::string unexpected =
      "GitHub returned an unexpected rerun response. Check the run before retrying.";
  const std::string failed =
      "GitHub workflow rerun could not be verified. Check CLI support, sign-in, Actions write "
      "access, and run eligibility.";
  // There are two ways to fail. When gh exits with success, the first line must carry status 201:
  // a 202, an empty answer or "HTTPS/2" is called unexpected. When gh exits with 1, the HTTP code
  // in its error output picks the text, with or without "gh: " in front of it. An unknown flag
  // gives no code and is reported as an outdated gh.
  const std::vector<ActionCase> cases{
      {"201", GhResponse().out("HTTP/2.0 201 Created\nContent-Length: 0\n\n"), "", accepted},
      {"201 with CRLF", GhResponse().out("HTTP/1.1 201 Created\r\nServer: x\r\n\r\n"), "",
       accepted},
      {"202", GhResponse().out("HTTP/2.0 202 Accepted\n\n"), unexpected, odd_status},
      {"no HTTP word", GhResponse().out("HTTPS/2 201\n"), unexpected, odd_status},
      {"empty", GhResponse(), unexpected, odd_status},
      {"a conflict", GhResponse().err("gh: HTTP 409: run is in progress").exit(1),
       "GitHub could not rerun this run. It may be active or ineligible for rerun.",
       "unverified: " + failed},
      {"a rejection", GhResponse().err("HTTP 422: too old").exit(1),
       "GitHub rejected this rerun. Check the run's age and rerun limit on GitHub.",
       "unverified: " + failed},
      {"gone", GhResponse().err("HTTP 404: Not Found").exit(1),
       "GitHub could not find this run. Check repository access and whether the run still "
       "exists.",
       "unverified: " + failed},
      {"no access", GhResponse().err("HTTP 403: Resource not accessible").exit(1),
       "GitHub denied workflow access. Check Actions write permission, organization policy, and "
       "SSO authorization.",
       "unverified: " + failed},
      {"an old gh", GhResponse().err("unknown shorthand flag: 'X'").exit(1),
       "This GitHub CLI installation does not support the workflow command used by Vellumark. "
       "Update gh and retry.",
       "unsupported: " + failed},
  };
  const hosting::WorkflowRerunMode all = hosting::workflow_rerun_mode("all").value();
  // The mode "all" has to match both the path ending in /rerun and the capability named here,
  // since the helper checks the one against the call and the other against the evidence.
  expect_cases(
      kRerun, cases, [&] { return hosting::rerun_hosting_workflow_run_work("octo/hello", 5, all); },
      "gh_workflow_rerun");
}

// The accepted status is the reverse of a rerun's: 202 passes and 201 is unexpected, so the two
// actions cannot share one expected code. A 409 also has its own wording here, saying that the run
// may already have finished.
TEST_F(WorkflowRunActions, ACancellationNeedsStatus202AndKeepsGhsConflictText) {
  const std::string accepted = "supported: GitHub accepted a workflow run cancellation.";
  const std::string odd_status =
      "unverified: GitHub cancellation returned an unexpected status line.";
  const std::string unexpected =
      "GitHub returned an unexpected cancellation response. Check the run before retrying.";
  // The status has to stand on the first line, so a 202 on the line after a bare "HTTP/2.0" does
  // not count. The JSON body after the headers of the first row has no effect on the result.
  const std::vector<ActionCase> cases{
      {"202", GhResponse().out("HTTP/2.0 202 Accepted\r\n\r\n{}"), "", accepted},
      {"201", GhResponse().out("HTTP/2.0 201 Created\n\n"), unexpected, odd_status},
      {"no status code", GhResponse().out("HTTP/2.0\n202\n"), unexpected, odd_status},
      {"a conflict", GhResponse().err("HTTP 409: Cannot cancel a completed run").exit(1),
       "GitHub could not cancel the run. It may already have finished.",
       "unverified: GitHub workflow cancellation could not be verified. Check CLI support, "
       "sign-in, and Actions write access."},
  };
  expect_cases(
      kCancel, cases, [] { return hosting::cancel_hosting_workflow_run_work("octo/hello", 5); },
      "gh_workflow_cancel");
}

TEST_F(WorkflowRunActions, ATimedOutActionMayHaveBeenAcceptedAndIsNotRetried) {
  hosting::override_gh_deadlines(hosting::GhDuration(300));
  // The delayed answer would count as success for a cancellation, so the failure can come from
  // nothing but the deadline.
  gh_.respond_to_prefix({"api"}, GhResponse().out("HTTP/2.0 202 Accepted\n").delay(30'000));
  EXPECT_EQ(hosting::cancel_hosting_workflow_run_work("octo/hello", 5), std::unexpected(kTimedOut));
  const hosting::WorkflowRerunMode failed = hosting::workflow_rerun_mode("failed").value();
  EXPECT_EQ(hosting::rerun_hosting_workflow_run_work("octo/hello", 5, failed),
            std::unexpected(kTimedOut));
  // Two calls for two actions show that neither was repeated. Against kRerun, the mode "failed"
  // changes just the last path segment.
  EXPECT_EQ(gh_.argvs(),
            (std::vector<Argv>{kCancel,
                               {"api", "--include", "-X", "POST",
                                "repos/octo/hello/actions/runs/5/rerun-failed-jobs"}}));
  // The evidence is filed under the capability of the chosen mode, not under the one for a full
  // rerun.
  EXPECT_EQ(gh_evidence("gh_workflow_rerun_failed")->substr(0, 11), "unverified:");
}

}  // namespace
}  // namespace vellumark::testing
