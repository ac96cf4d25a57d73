// A run record is read strictly where the run needs a member and leniently where it may lack
// one.
#include "hosting/workflow_run.h"

#include <gtest/gtest.h>

#include "hosting/sample_run_record.h"

namespace vellumark::hosting {
namespace {

TEST(WorkflowRunReader, ARunFailsAtItsFirstBadRequiredMemberAndNullsItsOptionalOnes) {
  struct Case {
    const char* patch;  // merged into the good run record
    const char* failure;
  };
  // A null in a merge patch removes the member, so the null cases test absence and the others test
  // a wrong type. With both event and status wrong, event is the one named, which fixes the order
  // of the checks.
  const Case failures[] = {
      {R"({"id": -1})", "GitHub workflow run was missing id."},
      {R"({"id": 1.5})", "GitHub workflow run was missing id."},
      {R"({"id": "42"})", "GitHub workflow run was missing id."},
      {R"({"workflow_id": null})", "GitHub workflow run was missing workflow_id."},
      {R"({"event": 3, "status": 4})", "GitHub workflow run was missing event."},
      {R"({"head_branch": null})", "GitHub workflow run was missing head_branch."},
      {R"({"created_at": false})", "GitHub workflow run was missing created_at."},
      {R"({"updated_at": []})", "GitHub workflow run was missing updated_at."},
      {R"({"html_url": {}})", "GitHub workflow run was missing html_url."},
  };
  for (const Case& c : failures) {
    Json run = sample_run_record();
    // The record is built afresh for each case, because a patch changes it in place and would
    // carry over.
    run.merge_patch(Json::parse(c.patch));
    EXPECT_EQ(read_workflow_run(run).error(), c.failure) << c.patch;
  }
  Json run = sample_run_record();
  // A negative attempt, a numeric conclusion and an object as start time each read as null, and
  // the run is still accepted.
  run.merge_patch(Json::parse(R"({"run_attempt": -2, "conclusion": 1, "run_started_at": {}})"));
  WorkflowRun read = read_workflow_run(run).value();
  EXPECT_EQ(read.runAttempt, std::nullopt);
  EXPECT_EQ(read.conclusion, std::nullopt);
  EXPECT_EQ(read.startedAt, std::nullopt);
  // Absent optional members must be accepted just as mistyped ones are.
  run.erase("run_attempt");
  run.erase("run_started_at");
  EXPECT_EQ(read_workflow_run(run).value().startedAt, std::nullopt);
  // An array has no members at all, so reading stops at id, the first one required.
  EXPECT_EQ(read_workflow_run(Json::array()).error(), "GitHub workflow run was missing id.");
}

}  // namespace
}  // namespace vellumark::hosting
